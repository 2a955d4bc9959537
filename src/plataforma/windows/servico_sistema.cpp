// Windows: the service control dispatcher calls back into plain functions, so the one service of
// this process keeps its state in this file.
#include "plataforma/servico_sistema.hpp"

#include <windows.h>

#include "nucleo/fila_bloqueante.hpp"
#include "plataforma/windows/energia_servico.hpp"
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
                s.dwControlsAccepted =
                    SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_POWEREVENT;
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

    std::optional<PedidoServico> proximoPedido() override { return pedidos_.retirar(); }

    // Called by the control dispatcher's thread only.
    void receber(DWORD controle, DWORD tipo) {
        // A power event is no request of the service's: a wake-up goes to the subscriptions instead.
        if (sono_.acordou(controle, tipo)) avisarDespertar();
        if (controle == SERVICE_CONTROL_POWEREVENT) return;
        const PedidoServico p = controle == SERVICE_CONTROL_STOP || controle == SERVICE_CONTROL_SHUTDOWN
                                    ? PedidoServico::parar
                                : controle == SERVICE_CONTROL_INTERROGATE ? PedidoServico::interrogar
                                                                          : PedidoServico::outro;
        pedidos_.colocar(p);
    }

  private:
    SERVICE_STATUS_HANDLE h_ = nullptr;
    nucleo::FilaBloqueante<PedidoServico> pedidos_;
    SonoDoComputador sono_;
};

std::wstring nomeDoServico;
std::function<FimServico(ConversaServico&)> corpoDoServico;

// NO_ERROR for every control: to a power event any other answer would deny what the system asks.
DWORD WINAPI tratarControle(DWORD controle, DWORD tipo, LPVOID, LPVOID contexto) {
    static_cast<ConversaWindows*>(contexto)->receber(controle, tipo);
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
