// The service role: the station as a background service of the system.
#pragma once

#include <string>
#include <vector>

#include "agente/posto/posto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/servico_sistema.hpp"

namespace agente {

// The service's whole life, from the start report to the stop: what the service manager runs. `opcoes`
// are the station runs' (the defaults are the service's own), with how long the stop waits.
plataforma::FimServico executarServico(plataforma::ConversaServico& conversa, const OpcoesPosto& opcoes = {});

// The "servico" role: marks the process as the service and hands it to the service manager.
nucleo::Status papelServico(const std::vector<std::string>& args);

}  // namespace agente
