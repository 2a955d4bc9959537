#include "rede/escolha_proxy.hpp"

#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/proxy_sistema.hpp"

namespace rede {
namespace {

nucleo::Resultado<std::optional<Proxy>> analisarDe(std::string_view endereco, std::string origem) {
    auto p = analisarProxy(endereco);
    if (!p) return nucleo::falha(nucleo::erroF("%s: %w", origem, p.error()));
    p->origem = std::move(origem);
    return std::optional<Proxy>(std::move(*p));
}

}  // namespace

nucleo::Resultado<std::optional<Proxy>> proxyPara(const hub::URL& servidor, std::string_view proxyDoPosto) {
    if (!nucleo::aparar(proxyDoPosto).empty()) return analisarDe(proxyDoPosto, origemProxyDoPosto);
    const auto sistema = plataforma::proxyDoSistema(servidor.esquema == "wss");
    if (!sistema || dispensaProxy(sistema->excecoes, servidor.nome())) return std::optional<Proxy>();
    return analisarDe(sistema->endereco, sistema->origem);
}

}  // namespace rede
