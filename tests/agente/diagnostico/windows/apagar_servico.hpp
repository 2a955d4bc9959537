// Test support shared by the test service's own setup mode and the tests: stops a service of ours
// (waiting up to five seconds for it to stop), deletes it and closes its handle.
#pragma once

#include <windows.h>

namespace teste {

inline void apagarServico(SC_HANDLE servico) {
    SERVICE_STATUS s{};
    const auto esperarSair = [&](DWORD estado) {
        for (int i = 0; i < 100 && QueryServiceStatus(servico, &s) && s.dwCurrentState == estado; ++i)
            Sleep(50);
    };
    esperarSair(SERVICE_START_PENDING);
    if (ControlService(servico, SERVICE_CONTROL_STOP, &s)) esperarSair(SERVICE_STOP_PENDING);
    DeleteService(servico);
    CloseServiceHandle(servico);
}

}  // namespace teste
