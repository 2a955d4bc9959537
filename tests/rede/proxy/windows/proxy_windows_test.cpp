// WinHTTP's proxy settings as the station reads them: the computer's (what a service running as
// LocalSystem sees) and the current user's Internet settings, which win when they name a proxy. Each
// case writes the settings through the system's own interfaces and puts them back as they were.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "plataforma/proxy_sistema.hpp"

namespace {

// The computer's WinHTTP proxy for one scope; none again at its end.
class ProxyDoComputador {
  public:
    ProxyDoComputador(std::wstring lista, std::wstring excecoes)
        : lista_(std::move(lista)), excecoes_(std::move(excecoes)) {
        WINHTTP_PROXY_INFO info{WINHTTP_ACCESS_TYPE_NAMED_PROXY, lista_.data(), excecoes_.data()};
        definido_ = WinHttpSetDefaultProxyConfiguration(&info) != FALSE;
    }
    ~ProxyDoComputador() {
        WINHTTP_PROXY_INFO nenhum{WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr};
        WinHttpSetDefaultProxyConfiguration(&nenhum);
    }
    ProxyDoComputador(const ProxyDoComputador&) = delete;
    ProxyDoComputador& operator=(const ProxyDoComputador&) = delete;
    bool definido() const { return definido_; }

  private:
    std::wstring lista_;
    std::wstring excecoes_;
    bool definido_ = false;
};

// The current user's Internet settings naming a proxy for one scope, written as Windows keeps them (the
// "DefaultConnectionSettings" record: a version, a counter, the flags, then each text after its length)
// and put back as they were at its end.
class ProxyDoUsuario {
  public:
    ProxyDoUsuario(const std::string& servidor, const std::string& excecoes) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, chaveConexoes, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &chave_, nullptr) != ERROR_SUCCESS)
            return;
        DWORD tamanho = 0;
        if (RegQueryValueExW(chave_, valor, nullptr, nullptr, nullptr, &tamanho) == ERROR_SUCCESS) {
            anterior_.emplace(tamanho, '\0');
            RegQueryValueExW(chave_, valor, nullptr, nullptr, reinterpret_cast<BYTE*>(anterior_->data()),
                             &tamanho);
        }
        std::string registro;
        for (const DWORD d : {DWORD{0x46}, DWORD{1}, DWORD{0x3}})  // direct and through a proxy
            acrescentar(registro, d);
        for (const std::string* texto : {&servidor, &excecoes}) {
            acrescentar(registro, static_cast<DWORD>(texto->size()));
            registro += *texto;
        }
        acrescentar(registro, 0);  // no configuration script
        registro.append(32, '\0');
        definido_ = gravar(registro);
    }
    ~ProxyDoUsuario() {
        if (chave_ == nullptr) return;
        if (anterior_) {
            gravar(*anterior_);
        } else {
            RegDeleteValueW(chave_, valor);
        }
        RegCloseKey(chave_);
    }
    ProxyDoUsuario(const ProxyDoUsuario&) = delete;
    ProxyDoUsuario& operator=(const ProxyDoUsuario&) = delete;
    bool definido() const { return definido_; }

  private:
    static constexpr const wchar_t* chaveConexoes =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    static constexpr const wchar_t* valor = L"DefaultConnectionSettings";

    static void acrescentar(std::string& registro, DWORD d) {
        registro.append(reinterpret_cast<const char*>(&d), sizeof d);
    }
    bool gravar(const std::string& registro) {
        return RegSetValueExW(chave_, valor, 0, REG_BINARY, reinterpret_cast<const BYTE*>(registro.data()),
                              static_cast<DWORD>(registro.size())) == ERROR_SUCCESS;
    }

    HKEY chave_ = nullptr;
    std::optional<std::string> anterior_;
    bool definido_ = false;
};

TEST(ProxyDoWindows, DoComputadorPorTipoDeEndereco) {
    ProxyDoComputador computador(L"http=simples:3128;https=seguro:3129", L"<local>;*.interno");
    ASSERT_TRUE(computador.definido()) << GetLastError();
    const auto seguro = plataforma::proxyDoSistema(true);
    ASSERT_TRUE(seguro);
    EXPECT_EQ(seguro->endereco, "seguro:3129");
    EXPECT_EQ(seguro->excecoes, "<local>;*.interno");
    EXPECT_EQ(seguro->origem, "proxy WinHTTP do computador");
    const auto simples = plataforma::proxyDoSistema(false);
    ASSERT_TRUE(simples);
    EXPECT_EQ(simples->endereco, "simples:3128");
}

TEST(ProxyDoWindows, ODoUsuarioVence) {
    ProxyDoComputador computador(L"computador:3128", L"");
    ProxyDoUsuario usuario("usuario:8080", "<local>");
    ASSERT_TRUE(computador.definido() && usuario.definido());
    const auto p = plataforma::proxyDoSistema(true);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->endereco, "usuario:8080");
    EXPECT_EQ(p->excecoes, "<local>");
    EXPECT_EQ(p->origem, "configuração de proxy do Windows (usuário)");
}

TEST(ProxyDoWindows, SemProxy) {
    ProxyDoComputador computador(L"https=so-seguro:3129", L"");
    ASSERT_TRUE(computador.definido());
    EXPECT_FALSE(plataforma::proxyDoSistema(false));
}

}  // namespace
