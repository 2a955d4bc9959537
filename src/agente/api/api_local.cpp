/*
 * Routes the local API's requests by exact path and method, and builds the service's own
 * diagnostic list. The handler calls the functions held in the struct, turns what they return into
 * a JSON, text or zip reply, and ends in a 404 when no route took the request. The diagnostic list
 * runs its checks one after another in a fixed order and adds the connection check only when a
 * server address results.
 */
#include "agente/api/api_local.hpp"

#include "agente/api/respostas_http.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"

namespace agente {

void apiLocal::ServeHTTP(const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) const {
    const std::string& caminho = pedido.caminho;
    const bool get = pedido.metodo == "GET";
    const bool post = pedido.metodo == "POST";
    if (caminho == "/estado" && get) return responderJSON(resposta, jsonEstado(painel.Atual()));
    if (caminho == "/diagnostico" && get) return responderJSON(resposta, jsonVerificacoes(diagnosticar()));
    if (caminho == "/pacote-suporte" && get) {
        auto zip = pacoteSuporte();
        if (!zip) return responderTexto(resposta, 500, zip.error().mensagem());
        return responderPacote(resposta, std::move(*zip));
    }
    // The two POST routes share one method test, so a GET on "/recarregar" stops here with 405,
    // while a POST on "/estado" matched nothing above and runs down to the 404.
    if (caminho == "/testar-leitura" || caminho == "/recarregar") {
        if (!post) {
            resposta.status = 405;
            return;
        }
        if (caminho == "/testar-leitura") return responderJSON(resposta, jsonVerificacao(testarLeitura()));
        recarregar();
        resposta.status = 204;
        return;
    }
    responderTexto(resposta, 404, "404 page not found");
}

std::vector<Verificacao> diagnosticoDoServico(const Estado& estado, const ChecagensDiagnostico& checagens) {
    std::vector<Verificacao> lista{checagens.leitorUSB(), checagens.wbf(), checagens.imagemPura(),
                                   verificarVinculo(estado)};
    // An unreadable station file counts as empty: the built-in server is checked then.
    const ConfigPosto arquivo = lerConfigPosto(caminhoConfigPosto()).value_or(ConfigPosto{});
    const ConfigPosto efetiva = resolverConfig({.arquivo = {.url = arquivo.url, .token = arquivo.token}});
    if (!efetiva.url.empty()) lista.push_back(checagens.conexao(efetiva.url));
    return lista;
}

}  // namespace agente
