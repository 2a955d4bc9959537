// Windows: the biometric service check over the service manager, with the service's name and the pause
// between status polls as parameters so that tests can run it against a service of their own.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "agente/diagnostico/verificacao.hpp"
#include "plataforma/windows/servicos.hpp"

namespace agente {

// Access to the service: query config, change config, query status and start when elevated
// (0x17); query config and query status otherwise (0x05).
inline constexpr std::uint32_t kAcessoElevado = 0x17;
inline constexpr std::uint32_t kAcessoConsulta = 0x05;

// `gerenciador` is the outcome of connecting to the service manager. When elevated, a disabled service
// is set to manual start and a stopped one is started, with up to 20 polls `pausa` apart.
Verificacao verificarServicoWindows(
    nucleo::Resultado<std::unique_ptr<plataforma::GerenciadorServicos>> gerenciador,
    const std::string& servico, bool elevado, std::chrono::milliseconds pausa);

}  // namespace agente
