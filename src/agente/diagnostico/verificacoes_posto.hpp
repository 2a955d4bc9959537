// The checks of the station's own setup: administrator rights, the configured server address and
// station token, the pairing as the running service sees it, and whether the biometric server answers.
#pragma once

#include <string>

#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "plataforma/processo.hpp"
#include "rede/websocket.hpp"

namespace agente {

// A failed elevation query counts as not elevated; the rights are named in the system's words.
Verificacao verificarAdministrador(plataforma::Processo& processo = plataforma::processoAtual());

// A usable server address: given, and ws or wss.
Verificacao verificarEnderecoServidor(const std::string& url);

// A usable server address and a station token; the token itself is never shown.
Verificacao verificarConfiguracao(const std::string& url, const std::string& token);

// Decided by the situation of a copy of the service's panel state.
Verificacao verificarVinculo(const Estado& estado);

// Opens a WebSocket to the server with `opcoes` (its opening limit, the station's proxy), sends nothing
// and closes it normally at once; no token is presented. Names the proxy used in its detail.
Verificacao verificarConexao(const std::string& url, const rede::OpcoesConexao& opcoes = {});

}  // namespace agente
