// The "configurar" command: the server address and the station token stored by hand in the station
// file, with a check that the server answers.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace agente {

// configurar [-url URL] [-token TOKEN]: asks on `entrada` for what the options did not give, validates,
// saves and reports the connection on `saida`. With `entradaDoConsole` (`entrada` reads the process's
// standard input), the token is read without echo when that input is a terminal.
nucleo::Status comandoConfigurar(const std::vector<std::string>& args, std::istream& entrada,
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole);

}  // namespace agente
