// Linux: the biometric service check judged from the programs that hold a reader open.
#pragma once

#include <vector>

#include "agente/diagnostico/verificacao.hpp"
#include "plataforma/linux/usb.hpp"

namespace agente {

// Fails for the first holder, with the way to stop fprintd when it is that; passes when there is none.
Verificacao verificarLeitoresLivres(const std::vector<plataforma::OcupanteLeitor>& ocupantes);

}  // namespace agente
