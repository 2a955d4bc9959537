// The Plug-and-Play devices that may be fingerprint readers: on Windows the USB devices and the devices
// of the Biometric class as the system's device query lists them; on Linux the USB devices of sysfs and
// the devices libfprint drives, described the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace plataforma {

struct DispositivoPnP {
    std::string ID;               // device instance path, e.g. USB\VID_1162&PID_2200\...
    std::string Nome;             // friendly name; may be empty
    std::string Classe;           // device setup class; "Biometric" for readers with the framework's driver
    std::int64_t CodigoErro = 0;  // Device Manager problem code; 0 = working
    std::string Driver{};         // the driver running the device, where the listing knows it; may be empty
};

nucleo::Resultado<std::vector<DispositivoPnP>> listarDispositivosPnP();

}  // namespace plataforma
