// The proxy from the environment, read as curl and most Linux tools read it. Plain addresses take the
// lower-case `http_proxy` only: the upper-case name is the one a CGI-style environment fills from a
// request's "Proxy:" header, so tools leave it alone.
#include "plataforma/proxy_sistema.hpp"

#include "plataforma/arquivos.hpp"

namespace plataforma {
namespace {

// The first of the variables that is set and not empty, with its name.
std::optional<std::pair<std::string, std::string>> primeiraDefinida(
    std::initializer_list<const char*> nomes) {
    for (const char* nome : nomes) {
        if (auto v = variavelAmbiente(nome); v && !v->empty()) return std::pair{std::string(nome), *v};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProxySistema> proxyDoSistema(bool seguro) {
    const auto proxy =
        seguro ? primeiraDefinida({"https_proxy", "HTTPS_PROXY"}) : primeiraDefinida({"http_proxy"});
    if (!proxy) return std::nullopt;
    const auto excecoes = primeiraDefinida({"no_proxy", "NO_PROXY"});
    return ProxySistema{proxy->second, excecoes ? excecoes->second : "", "variável " + proxy->first};
}

}  // namespace plataforma
