// "configurar -leitor N": ties the station to one of the readers connected now, by the number that
// "leitores" shows, or (0) back to any reader.
#pragma once

#include <ostream>
#include <string>

#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

// Stores the identity of reader `numero` (the option's text) in the station file and says so on `saida`.
nucleo::Status escolherLeitor(const std::string& numero, std::ostream& saida,
                              const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

}  // namespace agente
