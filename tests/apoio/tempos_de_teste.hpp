// The connection times of tests against a loopback server: quick to give up on a server that does not
// answer, and no ping within a test's length.
#pragma once

#include <chrono>

#include "rede/websocket.hpp"

namespace teste {

inline rede::TemposConexao temposDeTeste() {
    using namespace std::chrono_literals;
    return {.abertura = 2s, .escrita = 2s, .intervaloPing = 30s, .prazoPong = 30s};
}

}  // namespace teste
