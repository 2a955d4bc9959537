// The connection times of tests against a loopback server: quick to give up on a server that does not
// answer, and no ping within a test's length.
#pragma once

#include <chrono>

#include "agente/ligacao/conexao.hpp"

namespace teste {

inline agente::TemposConexao temposDeTeste() {
    using namespace std::chrono_literals;
    return {.abertura = 2s, .escrita = 2s, .intervaloPing = 30s, .prazoPong = 30s};
}

}  // namespace teste
