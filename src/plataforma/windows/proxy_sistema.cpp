// WinHTTP's proxy settings: the current user's Internet settings (what Edge and Internet Explorer use)
// when they name a proxy, else the computer's own (`netsh winhttp set proxy`), the one a service running
// as LocalSystem is meant to use. Automatic configuration scripts (PAC, WPAD) are not followed.
#include "plataforma/proxy_sistema.hpp"

#include <windows.h>
#include <winhttp.h>

#include <memory>

#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// WinHTTP hands its strings over to the caller, who frees them with GlobalFree.
struct LiberarGlobal {
    void operator()(wchar_t* p) const { GlobalFree(p); }
};
using TextoGlobal = std::unique_ptr<wchar_t, LiberarGlobal>;

std::string textoDe(const TextoGlobal& t) {
    return t ? estreito(t.get()) : std::string();
}

std::optional<ProxySistema> daLista(const TextoGlobal& lista, const TextoGlobal& excecoes, bool seguro,
                                    const char* origem) {
    std::string entrada = entradaDaListaProxy(textoDe(lista), seguro);
    if (entrada.empty()) return std::nullopt;
    return ProxySistema{std::move(entrada), textoDe(excecoes), origem};
}

std::optional<ProxySistema> doUsuario(bool seguro) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG c{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&c)) return std::nullopt;
    const TextoGlobal script(c.lpszAutoConfigUrl);
    const TextoGlobal lista(c.lpszProxy);
    const TextoGlobal excecoes(c.lpszProxyBypass);
    return daLista(lista, excecoes, seguro, "configuração de proxy do Windows (usuário)");
}

std::optional<ProxySistema> doComputador(bool seguro) {
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetDefaultProxyConfiguration(&info)) return std::nullopt;
    const TextoGlobal lista(info.lpszProxy);
    const TextoGlobal excecoes(info.lpszProxyBypass);
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return std::nullopt;
    return daLista(lista, excecoes, seguro, "proxy WinHTTP do computador");
}

}  // namespace

std::optional<ProxySistema> proxyDoSistema(bool seguro) {
    if (auto p = doUsuario(seguro)) return p;
    return doComputador(seguro);
}

}  // namespace plataforma
