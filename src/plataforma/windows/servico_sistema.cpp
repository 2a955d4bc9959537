// Windows: the service control dispatcher calls back into plain functions, so the one service of
// this process keeps its state in this file.
#include "plataforma/servico_sistema.hpp"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

class ConversaWindows final : public ConversaServico {
  public:
    void registrar(SERVICE_STATUS_HANDLE h) { h_ = h; }

    void relatar(EstadoServico estado) override {
        SERVICE_STATUS s{};
        s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        switch (estado) {
            case EstadoServico::iniciando:
                s.dwCurrentState = SERVICE_START_PENDING;
                break;
            case EstadoServico::rodando:
                s.dwCurrentState = SERVICE_RUNNING;
                s.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
                break;
            case EstadoServico::parando:
                s.dwCurrentState = SERVICE_STOP_PENDING;
                break;
        }
        SetServiceStatus(h_, &s);
    }

    void terminar(const FimServico& fim) {
        SERVICE_STATUS s{};
        s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        s.dwCurrentState = SERVICE_STOPPED;
        s.dwWin32ExitCode = fim.especifico ? ERROR_SERVICE_SPECIFIC_ERROR : fim.codigo;
        s.dwServiceSpecificExitCode = fim.especifico ? fim.codigo : 0;
        SetServiceStatus(h_, &s);
    }

    std::optional<PedidoServico> proximoPedido() override {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return !fila_.empty(); });
        const PedidoServico p = fila_.front();
        fila_.pop_front();
        return p;
    }

    void receber(DWORD controle) {
        const PedidoServico p = controle == SERVICE_CONTROL_STOP || controle == SERVICE_CONTROL_SHUTDOWN
                                    ? PedidoServico::parar
                                : controle == SERVICE_CONTROL_INTERROGATE ? PedidoServico::interrogar
                                                                          : PedidoServico::outro;
        std::lock_guard<std::mutex> g(m_);
        fila_.push_back(p);
        cv_.notify_one();
    }

  private:
    SERVICE_STATUS_HANDLE h_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<PedidoServico> fila_;
};

std::wstring nomeDoServico;
std::function<FimServico(ConversaServico&)> corpoDoServico;

DWORD WINAPI tratarControle(DWORD controle, DWORD, LPVOID, LPVOID contexto) {
    static_cast<ConversaWindows*>(contexto)->receber(controle);
    return NO_ERROR;
}

void WINAPI principalDoServico(DWORD, LPWSTR*) {
    ConversaWindows conversa;
    const SERVICE_STATUS_HANDLE h =
        RegisterServiceCtrlHandlerExW(nomeDoServico.c_str(), tratarControle, &conversa);
    if (h == nullptr) return;
    conversa.registrar(h);
    conversa.terminar(corpoDoServico(conversa));
}

}  // namespace

nucleo::Status despacharServico(const std::string& nome,
                                std::function<FimServico(ConversaServico&)> executar) {
    nomeDoServico = amplo(nome);
    corpoDoServico = std::move(executar);
    SERVICE_TABLE_ENTRYW tabela[] = {{nomeDoServico.data(), principalDoServico}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(tabela)) return nucleo::falha(erroWindows(GetLastError()));
    return {};
}

bool erroPadraoNoDiario() {
    return false;
}

}  // namespace plataforma
