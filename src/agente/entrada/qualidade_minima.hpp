// "configurar -qualidade N": the grade every capture of the station must reach before it is sent, for
// servers that ask for none; 0 or "nenhuma" removes it.
#pragma once

#include <ostream>
#include <string>

#include "nucleo/erro.hpp"

namespace agente {

// Stores the minimum `texto` names (the option's text) in the station file and says so on `saida`.
nucleo::Status definirQualidadeMinima(const std::string& texto, std::ostream& saida);

}  // namespace agente
