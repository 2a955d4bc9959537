// The reload channel: one slot between whoever asks for the configuration to be read again (the local
// API) and the station supervisor. Asking never waits, and asking again while a request still waits
// changes nothing.
#pragma once

#include <condition_variable>
#include <mutex>

#include "nucleo/contexto.hpp"

namespace agente {

class CanalRecarga {
  public:
    // Puts a signal in the slot without waiting; dropped when one is already there.
    void oferecer();
    // Waits until a signal is in the slot and takes it (true), or until `ctx` ends (false).
    bool receber(const nucleo::Contexto& ctx);

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool sinal_ = false;
};

}  // namespace agente
