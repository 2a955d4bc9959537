// The "conectar" command: one agent in the foreground of a console, after the reader checks, until the
// user interrupts it or the server refuses the station.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace agente {

// conectar [-url URL] [-token TOKEN]: the reader checks' report on `saida`, option errors on `erros`.
// Succeeds after an interrupt; fails before the agent starts, or with the server's refusal.
nucleo::Status comandoConectar(const std::vector<std::string>& args, std::ostream& saida,
                               std::ostream& erros);

}  // namespace agente
