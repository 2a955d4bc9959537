// Pairing: a station without a token introduces itself to the server, shows the pairing code the server
// sends, and waits on the same connection for its token.
#pragma once

#include <string>

#include "agente/ligacao/painel.hpp"
#include "rede/websocket.hpp"

namespace agente {

// Attempts until a token arrives (returned) or the context is cancelled (empty). A 4408 close starts a
// new attempt at once; any other failure is explained in the panel and the log, then waited for, the wait
// doubling from `esperaMin` up to `esperaMax`. Every attempt dials with `opcoes`.
std::string vincular(const nucleo::Contexto& ctx, const std::string& url, Painel& painel,
                     nucleo::Duracao esperaMin, nucleo::Duracao esperaMax,
                     const rede::OpcoesConexao& opcoes = {});

// One pairing connection.
nucleo::Resultado<std::string> pedirVinculo(const nucleo::Contexto& ctx, const std::string& url,
                                            Painel& painel, const rede::OpcoesConexao& opcoes = {});

// The local IP address through which the server's host is reached; empty when unknown.
std::string ipLocal(const std::string& url);

}  // namespace agente
