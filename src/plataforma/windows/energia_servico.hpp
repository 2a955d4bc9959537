// Windows: the service control handler's side of the wake-up subscriptions (plataforma/energia.hpp).
#pragma once

#include <windows.h>

namespace plataforma {

// Follows the controls the service gets, in their order, to tell the computer's wake-up. Windows sends
// PBT_APMRESUMEAUTOMATIC on every wake-up, and PBT_APMRESUMESUSPEND as well when a user woke it: the
// first of them after each suspend (PBT_APMSUSPEND) is the wake-up, so that one sleep wakes the station
// once. The first one the service ever gets counts too, as its suspend may have come before the handler.
class SonoDoComputador {
  public:
    // True when control `controle` with event type `tipo` is the wake-up.
    bool acordou(DWORD controle, DWORD tipo);

  private:
    bool dormindo_ = true;
};

// Calls every wake-up subscription of the process, on the caller's thread.
void avisarDespertar();

}  // namespace plataforma
