// The check of the system's biometric service. Windows: the biometric service WbioSrvc is present, not
// disabled (re-enabled when the process is elevated) and running (started when elevated). Linux, where
// libfprint reaches the reader without a service: no other program holds the reader open.
#pragma once

#include "agente/diagnostico/verificacao.hpp"

namespace agente {

inline constexpr const char* nomeVerificacaoServicoBiometria = "Serviço de Biometria do Windows";

Verificacao verificarServicoBiometria();

}  // namespace agente
