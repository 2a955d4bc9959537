// The client side of the local HTTP servers: one request over a connected channel, its whole answer back.
#pragma once

#include "nucleo/contexto.hpp"
#include "plataforma/canal_http.hpp"
#include "rede/http.hpp"

namespace rede {

// Sends the request (method, target and headers as given, no body) and reads the answer. When the
// context ends first the channel is dropped and the context's own error is returned.
nucleo::Resultado<RespostaHTTP> trocarHTTP(const nucleo::Contexto& ctx, plataforma::CanalHTTP& canal,
                                           const PedidoHTTP& pedido);

}  // namespace rede
