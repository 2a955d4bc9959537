// The service's local API on its real local channel, as the local-channel benchmarks serve it: the panel
// online, the other actions answering at once with nothing. The panel must outlive the server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "agente/api/api_local.hpp"
#include "rede/servidor_http.hpp"

inline nucleo::Resultado<std::unique_ptr<rede::ServidorHTTP>> servirApiDeBancada(agente::Painel& painel) {
    painel.Conectado("wss://servidor.exemplo/biometria/agente");
    const auto api = std::make_shared<const agente::apiLocal>(
        agente::apiLocal{.painel = painel,
                         .diagnosticar = [] { return std::vector<agente::Verificacao>{}; },
                         .testarLeitura = [] { return agente::Verificacao{}; },
                         .recarregar = [] {},
                         .pacoteSuporte = [] { return nucleo::Resultado<std::string>(std::string()); }});
    return rede::ServidorHTTP::ouvirCanalLocal(
        [api](const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) {
            api->ServeHTTP(pedido, resposta);
        });
}
