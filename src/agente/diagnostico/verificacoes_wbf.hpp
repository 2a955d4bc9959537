// The checks that ask the biometric framework itself: the units it sees, whether a raw session opens,
// and a real test read judged by its minutiae.
#pragma once

#include <chrono>
#include <ostream>

#include "agente/captura/winbio.hpp"
#include "agente/diagnostico/verificacao.hpp"
#include "plataforma/winbio.hpp"

namespace agente {

Verificacao verificarWBF(const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

// Opens and closes a raw session over every unit, without focus and without the capture lock, then
// reads what each unit's driver reports: a driver that does not capture, or a secure sensor, is named
// without waiting for a finger (a failure when no reader is left that delivers the image).
Verificacao verificarImagemPura(const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

// Waits up to `limite` for a finger (failing at once while another capture holds the reader), then
// counts the image's minutiae. With `contagem` (a terminal), the seconds left count down there meanwhile.
Verificacao verificarLeituraTeste(Foco foco,
                                  const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio(),
                                  std::chrono::seconds limite = std::chrono::seconds(30),
                                  std::ostream* contagem = nullptr);

}  // namespace agente
