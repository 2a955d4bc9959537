// Serving the browser panel on the loopback: a port the system chooses, a new secret, the handler of
// interface_web.hpp.
#pragma once

#include <memory>
#include <string>

#include "agente/bandeja/interface_web.hpp"
#include "nucleo/erro.hpp"
#include "rede/servidor_http.hpp"

namespace agente {

// The panel being served: its address, "http://127.0.0.1:<port>/<secret>/", and the server, which stops
// serving when this goes away.
struct PainelServido {
    std::string endereco;
    std::unique_ptr<rede::ServidorHTTP> servidor;
};

// Listens, then serves `web` (its providers set) with a new secret and the listening address as its
// host. A page that cannot be made is an error here, before anything listens.
nucleo::Resultado<PainelServido> servirInterface(InterfaceWeb web);

}  // namespace agente
