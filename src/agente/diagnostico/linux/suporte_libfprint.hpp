// Linux: the USB reader check in the words of libfprint, judged against a table of the devices its
// drivers claim; the check itself passes the table installed with libfprint (tabelaLibfprintInstalada).
#pragma once

#include <optional>
#include <string>

#include "agente/diagnostico/leitor_usb.hpp"
#include "plataforma/linux/usb.hpp"

namespace agente {

// libfprint's own list of the readers its newest release drives.
inline constexpr const char* kListaLibfprint = "https://fprint.freedesktop.org/supported-devices.html";

// Names the libfprint driver that claims the reader, when the table or a libfprint instance path
// (LIBFPRINT\driver\id) says which.
std::string textoLeitorPronto(const plataforma::DispositivoPnP& d, const std::string& nome,
                              const plataforma::TabelaLibfprint& tabela);

// A switched-off reader (22), or one the installed libfprint has no driver for (any other code).
Verificacao problemaDoLeitor(const plataforma::DispositivoPnP& d, const std::string& nome,
                             const std::optional<FabricanteLeitor>& fabricante,
                             const plataforma::TabelaLibfprint& tabela);

// The vendor's readers the table drives, or that it drives none of them, and a reader it does drive;
// the package to install when there is no table at all.
std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante,
                          const plataforma::TabelaLibfprint& tabela);

}  // namespace agente
