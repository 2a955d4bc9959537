// Is a fingerprint reader plugged in, and does it run the biometric framework's driver: the vendors
// the station knows, their driver advice, and the classification of the Plug-and-Play devices.
#pragma once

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
    std::string DriverWBF;  // where to get the vendor's framework driver; empty when there is none
};

// The vendor whose USB vendor id (VID_xxxx) occurs in the device instance path, in any letter case.
std::optional<FabricanteLeitor> fabricanteDoDispositivo(std::string_view instancia);

// What to install, for a vendor found or not.
std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante);

// Passes at once for a working reader with the framework's driver; otherwise reports the last reader
// with a problem, or that there is no reader at all.
Verificacao classificarLeitorUSB(const std::vector<plataforma::DispositivoPnP>& dispositivos);

using ListarDispositivos = std::function<nucleo::Resultado<std::vector<plataforma::DispositivoPnP>>()>;

// The classification of the system's devices; a failed query leaves the question to the WBF check.
Verificacao verificarLeitorUSB(const ListarDispositivos& listar = plataforma::listarDispositivosPnP);

}  // namespace agente
