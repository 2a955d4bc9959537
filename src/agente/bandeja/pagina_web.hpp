// The browser panel's page: the embedded template with the inline logo and this program's version.
#pragma once

#include <string>

#include "nucleo/erro.hpp"

namespace agente {

// The filled page; an error only when the embedded template or logo is unusable.
nucleo::Resultado<std::string> paginaDoPainel();

}  // namespace agente
