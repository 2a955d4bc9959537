// A service of ours (servico_teste.exe) in the service manager for the length of a test: it runs until
// it is stopped, and is stopped and deleted at the end. The tests that use it wait for Wine's service
// manager to settle first (fixture GerenciadorDeServicos).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apagar_servico.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace teste {

class ServicoDeTeste {
  public:
    ServicoDeTeste(const std::wstring& nome, DWORD inicio) : nome_(nome) {
        scm_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        servico_ = criar(nome, inicio);
    }
    ~ServicoDeTeste() {
        if (servico_ != nullptr) apagarServico(servico_);
        CloseServiceHandle(scm_);
    }
    ServicoDeTeste(const ServicoDeTeste&) = delete;
    ServicoDeTeste& operator=(const ServicoDeTeste&) = delete;

    bool criado() const { return servico_ != nullptr; }
    std::string nome() const { return plataforma::estreito(nome_); }
    DWORD tipoInicio() const {
        DWORD n = 0;
        QueryServiceConfigW(servico_, nullptr, 0, &n);
        std::vector<BYTE> b(n);
        auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data());
        return QueryServiceConfigW(servico_, c, n, &n) ? c->dwStartType : 0xFFFFFFFF;
    }
    DWORD estado() const {
        SERVICE_STATUS s{};
        return QueryServiceStatus(servico_, &s) ? s.dwCurrentState : 0;
    }

  private:
    // The program by a full path with its drive letter (under Wine the build's Unix path becomes Z:\...):
    // the service manager does not start a program named without one.
    static std::wstring programa() {
        wchar_t completo[MAX_PATH];
        GetFullPathNameW(std::filesystem::path(VESTRIO_SERVICO_TESTE).wstring().c_str(), MAX_PATH, completo,
                         nullptr);
        return completo;
    }

    SC_HANDLE criar(const std::wstring& nome, DWORD inicio) const {
        const std::wstring linha = L"\"" + programa() + L"\"";
        return CreateServiceW(scm_, nome.c_str(), nome.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              inicio, SERVICE_ERROR_IGNORE, linha.c_str(), nullptr, nullptr, nullptr, nullptr,
                              nullptr);
    }

    std::wstring nome_;
    SC_HANDLE scm_ = nullptr;
    SC_HANDLE servico_ = nullptr;
};

}  // namespace teste
