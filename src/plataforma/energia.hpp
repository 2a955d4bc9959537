// The computer's return from sleep (suspend or hibernation), for what a sleep leaves stale: a link with a
// server that died while the computer slept, a driver's hold on a device.
// Linux: logind's PrepareForSleep(false) on the system bus. Windows: the service's power events, one
// wake-up per sleep (SERVICE_CONTROL_POWEREVENT with PBT_APMRESUMEAUTOMATIC or PBT_APMRESUMESUSPEND);
// only the service role has the handler that gets them, so in a console role a subscription never calls.
#pragma once

#include <functional>
#include <memory>

#include "nucleo/erro.hpp"

namespace plataforma {

// A subscription to the wake-ups: its function runs, on a thread of the subscription's, each time the
// computer has woken up, until the subscription is destroyed; the destructor waits for a call in progress.
class AvisoDespertar {
  public:
    struct Estado;  // the platform's own
    explicit AvisoDespertar(std::unique_ptr<Estado> estado);
    AvisoDespertar(AvisoDespertar&&) noexcept;
    AvisoDespertar& operator=(AvisoDespertar&&) noexcept;
    ~AvisoDespertar();

  private:
    std::unique_ptr<Estado> estado_;
};

// Subscribes `acordou` to the wake-ups; fails when the system has no way to tell them (Linux: no system
// bus, as in a container without D-Bus).
nucleo::Resultado<AvisoDespertar> avisarAoDespertar(std::function<void()> acordou);

}  // namespace plataforma
