// The service role: the station as a background service of the system.
#pragma once

#include <string>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/servico_sistema.hpp"

namespace agente {

// The service's whole life, from the start report to the stop: what the service manager runs.
plataforma::FimServico executarServico(plataforma::ConversaServico& conversa);

// The "servico" role: marks the process as the service and hands it to the service manager.
nucleo::Status papelServico(const std::vector<std::string>& args);

}  // namespace agente
