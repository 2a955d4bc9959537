// The check of the system's biometric service, named in the system's words (linux/ or windows/
// servico_biometria.cpp). Windows: the biometric service WbioSrvc is present, not disabled (re-enabled
// when the process is elevated) and running (started when elevated). Linux, where libfprint reaches the
// reader without a service: no other program (fprintd, another connector) holds the reader open.
#pragma once

#include "agente/diagnostico/verificacao.hpp"

namespace agente {

extern const char* const nomeVerificacaoServicoBiometria;

Verificacao verificarServicoBiometria();

}  // namespace agente
