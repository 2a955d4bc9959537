// Is a fingerprint reader plugged in, and does it have the driver the station reads it through: the
// vendors the station knows and the classification of the Plug-and-Play devices. What the check says of
// each case is in the platform's words (textos_leitor_usb.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/diagnostico/verificacao.hpp"
#include "plataforma/dispositivos.hpp"

namespace agente {

inline constexpr const char* nomeVerificacaoLeitorUSB = "Leitor USB e driver";

struct FabricanteLeitor {
    std::string Nome;
    std::uint16_t Fornecedor = 0;  // its USB vendor id
};

// The vendor whose USB vendor id (VID_xxxx) occurs in the device instance path, in any letter case.
std::optional<FabricanteLeitor> fabricanteDoDispositivo(std::string_view instancia);

// What to install, for a vendor found or not: the vendor's framework driver on Windows; on Linux, what
// the installed libfprint drives of that vendor, or a reader it does.
std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante);

// Passes at once for a working reader with the driver the station reads through; otherwise reports the
// last reader with a problem, or that there is no reader at all.
Verificacao classificarLeitorUSB(const std::vector<plataforma::DispositivoPnP>& dispositivos);

using ListarDispositivos = std::function<nucleo::Resultado<std::vector<plataforma::DispositivoPnP>>()>;

// The classification of the system's devices; a failed query leaves the question to the reader check.
Verificacao verificarLeitorUSB(const ListarDispositivos& listar = plataforma::listarDispositivosPnP);

}  // namespace agente
