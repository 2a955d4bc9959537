// WinHTTP's proxy settings as the station reads them: the computer's (what a service running as
// LocalSystem sees) and the current user's Internet settings, which win when they name a proxy. Each
// case writes the settings through the system's own interfaces and puts them back as they were.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <string>

#include "plataforma/proxy_sistema.hpp"

namespace {

const wchar_t* const chaveInternet = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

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

// The current user's Internet settings naming a proxy for one scope; switched off again at its end.
class ProxyDoUsuario {
  public:
    ProxyDoUsuario(const std::wstring& servidor, const std::wstring& excecoes) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, chaveInternet, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &chave_,
                            nullptr) != ERROR_SUCCESS)
            return;
        const DWORD ligado = 1;
        definido_ = definir(L"ProxyEnable", REG_DWORD, &ligado, sizeof ligado) &&
                    definirTexto(L"ProxyServer", servidor) && definirTexto(L"ProxyOverride", excecoes);
    }
    ~ProxyDoUsuario() {
        if (chave_ == nullptr) return;
        const DWORD desligado = 0;
        definir(L"ProxyEnable", REG_DWORD, &desligado, sizeof desligado);
        RegDeleteValueW(chave_, L"ProxyServer");
        RegDeleteValueW(chave_, L"ProxyOverride");
        RegCloseKey(chave_);
    }
    ProxyDoUsuario(const ProxyDoUsuario&) = delete;
    ProxyDoUsuario& operator=(const ProxyDoUsuario&) = delete;
    bool definido() const { return definido_; }

  private:
    bool definir(const wchar_t* nome, DWORD tipo, const void* dados, DWORD tamanho) {
        return RegSetValueExW(chave_, nome, 0, tipo, static_cast<const BYTE*>(dados), tamanho) ==
               ERROR_SUCCESS;
    }
    bool definirTexto(const wchar_t* nome, const std::wstring& valor) {
        return definir(nome, REG_SZ, valor.c_str(), static_cast<DWORD>((valor.size() + 1) * sizeof(wchar_t)));
    }

    HKEY chave_ = nullptr;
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
    ProxyDoUsuario usuario(L"usuario:8080", L"<local>");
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
