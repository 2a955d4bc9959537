// The capture grade as the log, the panel and the test read put it.
#pragma once

#include <string>

#include "motor/qualidade.hpp"

namespace agente {

// "qualidade 78 (regular), 41 minúcias".
std::string textoQualidade(const motor::Qualidade& qualidade);

}  // namespace agente
