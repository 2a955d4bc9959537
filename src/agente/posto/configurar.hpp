// The "configurar" command: the server address and the station token stored by hand in the station
// file, with a check that the server answers; and the address alone, as the Windows installer stores it.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace agente {

// configurar [-url URL] [-token TOKEN] [-proxy PROXY]: asks on `entrada` for what the options did not
// give, validates, saves and reports the connection on `saida`. With `entradaDoConsole` (`entrada` reads
// the process's standard input), the token and the proxy's password are read without echo when that
// input is a terminal. -proxy alone changes only the station's proxy ("" removes it), keeping the
// address and the token.
nucleo::Status comandoConfigurar(const std::vector<std::string>& args, std::istream& entrada,
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole);

// The server address checked by configurar's rules, refused with configurar's message.
nucleo::Status conferirServidor(const std::string& url);

// Stores `url` as the server address without asking for a token, for the installer, once
// `conferirServidor` accepts it. The stored token is kept when the address stays the same; a new
// address drops it (a token belongs to the server that issued it), and the station pairs again by code.
nucleo::Status gravarServidor(const std::string& url);

}  // namespace agente
