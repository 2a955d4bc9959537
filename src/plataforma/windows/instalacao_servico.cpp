// Windows: the service control manager.
#include "plataforma/instalacao_servico.hpp"

#include <windows.h>

#include <thread>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/comum/linha_de_comando.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// Asks the service to stop and waits for it, 40 times 250 ms at most; never fails.
void pararServico(SC_HANDLE servico) {
    SERVICE_STATUS estado{};
    if (!ControlService(servico, SERVICE_CONTROL_STOP, &estado)) return;
    SERVICE_STATUS_PROCESS s{};
    s.dwCurrentState = estado.dwCurrentState;
    for (int consultas = 0; s.dwCurrentState != SERVICE_STOPPED && consultas < 40; ++consultas) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        DWORD necessario = 0;
        if (!QueryServiceStatusEx(servico, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s), sizeof s,
                                  &necessario)) {
            return;
        }
    }
}

void definirDescricao(SC_HANDLE servico, const std::wstring& descricao) {
    std::wstring texto = descricao;
    SERVICE_DESCRIPTIONW d{texto.data()};
    ChangeServiceConfig2W(servico, SERVICE_CONFIG_DESCRIPTION, &d);
}

// Points an existing service at this executable; what cannot be read or written is left as it was.
void atualizar(SC_HANDLE servico, const DefinicaoServico& d, const std::wstring& linha) {
    DWORD necessario = 0;
    QueryServiceConfigW(servico, nullptr, 0, &necessario);
    std::vector<BYTE> buffer(necessario);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (necessario == 0 || !QueryServiceConfigW(servico, config, necessario, &necessario)) return;
    const std::wstring exibicao = amplo(d.nomeExibicao);
    if (!ChangeServiceConfigW(servico, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                              linha.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, exibicao.c_str())) {
        return;
    }
    // The settings kept in the second configuration are written back as read.
    SERVICE_SID_INFO sid{};
    if (QueryServiceConfig2W(servico, SERVICE_CONFIG_SERVICE_SID_INFO, reinterpret_cast<LPBYTE>(&sid),
                             sizeof sid, &necessario)) {
        ChangeServiceConfig2W(servico, SERVICE_CONFIG_SERVICE_SID_INFO, &sid);
    }
    SERVICE_DELAYED_AUTO_START_INFO atrasado{};
    if (QueryServiceConfig2W(servico, SERVICE_CONFIG_DELAYED_AUTO_START_INFO,
                             reinterpret_cast<LPBYTE>(&atrasado), sizeof atrasado, &necessario)) {
        ChangeServiceConfig2W(servico, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &atrasado);
    }
    definirDescricao(servico, amplo(d.descricao));
}

// Restart after 5 s, 30 s, then 60 s; the count of failures resets after a day without one.
void definirRecuperacao(SC_HANDLE servico) {
    SC_ACTION acoes[3] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 30000}, {SC_ACTION_RESTART, 60000}};
    SERVICE_FAILURE_ACTIONSW f{};
    f.dwResetPeriod = 86400;
    f.cActions = 3;
    f.lpsaActions = acoes;
    ChangeServiceConfig2W(servico, SERVICE_CONFIG_FAILURE_ACTIONS, &f);
}

}  // namespace

nucleo::Status instalarServico(const DefinicaoServico& d, const std::filesystem::path& executavel) {
    const std::string exe = textoCaminho(executavel);
    AlcaServico gerenciador(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (gerenciador.get() == nullptr) {
        return nucleo::falha(nucleo::erroF("abrir o gerenciador de serviços (rode como Administrador): %w",
                                           erroWindows(GetLastError())));
    }
    const std::wstring nome = amplo(d.nome);
    AlcaServico servico(OpenServiceW(gerenciador.get(), nome.c_str(), SERVICE_ALL_ACCESS));
    if (servico.get() == nullptr) {
        const std::wstring linha = amplo(juntarArgs({exe, d.argumento}));
        const std::wstring exibicao = amplo(d.nomeExibicao);
        servico.trocar(CreateServiceW(gerenciador.get(), nome.c_str(), exibicao.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE,
                                      linha.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
        if (servico.get() == nullptr) {
            return nucleo::falha(nucleo::erroF("criar o serviço: %w", erroWindows(GetLastError())));
        }
        definirDescricao(servico.get(), amplo(d.descricao));
    } else {
        pararServico(servico.get());
        atualizar(servico.get(), d, amplo("\"" + exe + "\" " + d.argumento));
    }
    definirRecuperacao(servico.get());
    // The manager refuses a start for a moment while another service is starting; try a few times.
    for (int tentativa = 1;; ++tentativa) {
        if (StartServiceW(servico.get(), 0, nullptr)) return {};
        const DWORD e = GetLastError();
        if (e == ERROR_SERVICE_ALREADY_RUNNING) return {};
        if (e != ERROR_SERVICE_DATABASE_LOCKED || tentativa == 20) {
            return nucleo::falha(nucleo::erroF("iniciar o serviço: %w", erroWindows(e)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

nucleo::Status removerServico(const DefinicaoServico& d) {
    AlcaServico gerenciador(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (gerenciador.get() == nullptr) return nucleo::falha(erroWindows(GetLastError()));
    AlcaServico servico(OpenServiceW(gerenciador.get(), amplo(d.nome).c_str(), SERVICE_ALL_ACCESS));
    if (servico.get() == nullptr) return {};
    pararServico(servico.get());
    if (!DeleteService(servico.get())) return nucleo::falha(erroWindows(GetLastError()));
    return {};
}

}  // namespace plataforma
