// What the USB reader check says of each case, in the words of the driver model it judges: defined in
// windows/textos_leitor_usb.cpp (the biometric framework's drivers) or linux/textos_leitor_usb.cpp
// (the drivers of the installed libfprint).
#pragma once

#include <optional>
#include <string>

#include "agente/diagnostico/leitor_usb.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/dispositivos.hpp"

namespace agente {

// The detail of a working reader with the driver the station reads through.
std::string textoLeitorPronto(const plataforma::DispositivoPnP& d, const std::string& nome);

// The failure for a reader whose driver is missing (code 28), that is switched off (22), that has
// another driver (0), or whose driver is broken (any other code).
Verificacao problemaDoLeitor(const plataforma::DispositivoPnP& d, const std::string& nome,
                             const std::optional<FabricanteLeitor>& fabricante);

// What to do when no reader is plugged in.
std::string solucaoSemLeitor();

// The warning's detail when the devices cannot be listed.
std::string textoConsultaFalhou(const nucleo::Erro& erro);

}  // namespace agente
