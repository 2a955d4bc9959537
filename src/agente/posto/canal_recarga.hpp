// The reload channel: one slot between whoever asks for the configuration to be read again (the local
// API) and the station supervisor. Asking never waits, and asking again while a request still waits
// changes nothing. Reloads are spaced: a signal is handed over no sooner than an interval after the one
// before, so that a storm of requests restarts the station's run at most once per interval.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "nucleo/contexto.hpp"

namespace agente {

class CanalRecarga {
  public:
    explicit CanalRecarga(nucleo::Duracao intervalo = std::chrono::seconds(1)) : intervalo_(intervalo) {}

    // Puts a signal in the slot without waiting; dropped when one is already there.
    void oferecer();
    // Waits until a signal is in the slot and the interval since the last one taken has passed, and
    // takes it (true); or until `ctx` ends (false).
    bool receber(const nucleo::Contexto& ctx);

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool sinal_ = false;
    const nucleo::Duracao intervalo_;
    std::optional<nucleo::Contexto::Relogio::time_point> ultimo_;  // when a signal was last taken
};

}  // namespace agente
