#include "plataforma/windows/servicos.hpp"

#include <windows.h>

#include <vector>

#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

class ServicoSCM final : public ServicoAberto {
  public:
    explicit ServicoSCM(AlcaServico h) : h_(std::move(h)) {}

    // The first query only learns the size of the configuration record.
    bool desativado() override {
        DWORD necessario = 0;
        QueryServiceConfigW(h_.get(), nullptr, 0, &necessario);
        if (necessario == 0) return false;
        std::vector<BYTE> buffer(necessario);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (!QueryServiceConfigW(h_.get(), config, necessario, &necessario)) return false;
        return config->dwStartType == SERVICE_DISABLED;
    }

    nucleo::Status tornarManual() override {
        if (!ChangeServiceConfigW(h_.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
            return nucleo::falha(erroWindows(GetLastError()));
        return {};
    }

    nucleo::Resultado<std::uint32_t> estado() override {
        SERVICE_STATUS s{};
        if (!QueryServiceStatus(h_.get(), &s)) return nucleo::falha(erroWindows(GetLastError()));
        return s.dwCurrentState;
    }

    void iniciar() override { StartServiceW(h_.get(), 0, nullptr); }

  private:
    AlcaServico h_;
};

class GerenciadorSCM final : public GerenciadorServicos {
  public:
    explicit GerenciadorSCM(AlcaServico h) : h_(std::move(h)) {}

    nucleo::Resultado<std::unique_ptr<ServicoAberto>> abrirServico(const std::string& nome,
                                                                   std::uint32_t acesso) override {
        AlcaServico s(OpenServiceW(h_.get(), amplo(nome).c_str(), acesso));
        if (!s.aberta()) return nucleo::falha(erroWindows(GetLastError()));
        return std::make_unique<ServicoSCM>(std::move(s));
    }

  private:
    AlcaServico h_;
};

}  // namespace

nucleo::Resultado<std::unique_ptr<GerenciadorServicos>> conectarGerenciadorServicos() {
    AlcaServico h(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!h.aberta()) return nucleo::falha(erroWindows(GetLastError()));
    return std::make_unique<GerenciadorSCM>(std::move(h));
}

}  // namespace plataforma
