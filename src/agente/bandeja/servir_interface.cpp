/*
 * Starts the panel's server in an order forced by the port: the handler must exist before
 * listening, yet the host it checks is known only afterwards. A promise bridges the gap, so a
 * request that arrives early waits in the handler until the finished InterfaceWeb is set.
 */
#include "agente/bandeja/servir_interface.hpp"

#include <future>

#include "agente/bandeja/pagina_web.hpp"

namespace agente {

nucleo::Resultado<PainelServido> servirInterface(InterfaceWeb web) {
    if (auto pagina = paginaDoPainel(); !pagina) return nucleo::falha(pagina.error());
    auto segredo = novoSegredo();
    if (!segredo) return nucleo::falha(segredo.error());
    web.segredo = std::move(*segredo);

    // The host is known only once the port is open: the handler waits for the finished panel.
    std::promise<InterfaceWeb> pronta;
    std::shared_future<InterfaceWeb> painel = pronta.get_future().share();
    auto servidor = rede::ServidorHTTP::ouvirTCPLocal(
        [painel](const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) {
            painel.get().ServeHTTP(pedido, resposta);
        });
    if (!servidor) return nucleo::falha(servidor.error());
    web.host = (*servidor)->endereco();
    // Built before web is moved into the promise, since it reads both the host and the secret.
    std::string endereco = "http://" + web.host + "/" + web.segredo + "/";
    pronta.set_value(std::move(web));
    return PainelServido{std::move(endereco), std::move(*servidor)};
}

}  // namespace agente
