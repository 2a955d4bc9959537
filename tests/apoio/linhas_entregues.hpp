// The threads handed over to the process by a stop that did not wait for them, for tests that let them end.
#pragma once

#include <chrono>
#include <thread>

#include "nucleo/linhas_proprias.hpp"

namespace teste {

// Waits until every thread handed over to the process has ended and been joined; false after ten seconds.
inline bool esperarLinhasEntreguesTerminarem() {
    for (int i = 0; i < 1000; ++i) {
        if (nucleo::linhasAindaRodando().empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace teste
