// Linux: the devices libfprint offers for capture, as libfprint names them.
#pragma once

#include <string>
#include <vector>

namespace plataforma {

struct DispositivoLibfprint {
    std::string driver;  // libfprint's driver id, e.g. "virtual_image"
    std::string id;      // the device id libfprint reports
    std::string nome;    // human-readable name
};

// In libfprint's order, the same devices leitoresDoSistema lists as readers.
std::vector<DispositivoLibfprint> dispositivosLibfprint();

}  // namespace plataforma
