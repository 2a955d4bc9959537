// The checks that ask the readers' own stack (the Windows Biometric Framework, libfprint): the readers it
// sees, whether their raw image may be taken, and a real test read judged by its minutiae.
#pragma once

#include <chrono>
#include <ostream>

#include "agente/diagnostico/verificacao.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

Verificacao verificarWBF(const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// Opens and closes the readers for a raw capture, without focus and without the capture lock, and reads
// what each reader's driver reports: a driver that does not deliver the image, or a secure sensor, is
// named without waiting for a finger (a failure when no reader is left that delivers the image).
Verificacao verificarImagemPura(const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// Waits up to `limite` for a finger (failing at once while another capture holds the reader), then
// counts the image's minutiae. With `contagem` (a terminal), the seconds left count down there meanwhile.
Verificacao verificarLeituraTeste(plataforma::Foco foco,
                                  const plataforma::Leitores& leitores = plataforma::leitoresDoSistema(),
                                  std::chrono::seconds limite = std::chrono::seconds(30),
                                  std::ostream* contagem = nullptr);

}  // namespace agente
