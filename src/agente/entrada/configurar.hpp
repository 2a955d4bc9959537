// The "configurar" command: the server address, and the station token or pairing by code, stored by hand
// in the station file with the reader and the station's proxy, the running service told, with a check
// that the server answers; and the address alone, as the Windows installer stores it.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace agente {

// Asks the running service to read the station file again.
using AvisoAoServico = std::function<nucleo::Status()>;

// POST "/recarregar" on the service's local channel.
AvisoAoServico avisoPelaAPILocal();

// configurar [-url URL] [-token TOKEN] [-leitor N] [-proxy PROXY] [-qualidade N]: asks on `entrada` for what
// the options did not give (the address given alone stores no token: the station pairs by code; an empty
// answer to the token's prompt does the same), refuses a wrong address before asking for the token, saves,
// asks the running service to reload and reports the connection on `saida`; fails when the server did not
// answer, the file saved all the same. With `entradaDoConsole` (`entrada` reads the process's standard
// input), the token is read without echo when that input is a terminal, as is the proxy's password. -leitor
// alone ties the station to a reader and asks nothing; -proxy alone changes only the station's proxy (""
// removes it), keeping the address, the token and the reader, and then tells the service and checks the
// server as above. -qualidade N stores the grade every capture must reach (0 or "nenhuma" removes it); alone,
// it only asks the service to reload.
nucleo::Status comandoConfigurar(const std::vector<std::string>& args, std::istream& entrada,
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole,
                                 const AvisoAoServico& avisarServico = avisoPelaAPILocal());

// The server address checked by configurar's rules, refused with configurar's message.
nucleo::Status conferirServidor(const std::string& url);

// Stores `url` as the server address without asking for a token, for the installer, once
// `conferirServidor` accepts it. The stored token is kept when the address stays the same; a new
// address drops it (a token belongs to the server that issued it), and the station pairs again by code.
nucleo::Status gravarServidor(const std::string& url);

}  // namespace agente
