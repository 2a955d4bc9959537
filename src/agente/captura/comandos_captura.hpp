// The console commands that use the reader directly: `capturar` (one image into a PNG file, with the raw
// record beside it) and `leitores` (the readers the system sees).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

// The console `capturar` runs in.
struct ConsoleDeCaptura {
    bool terminal = false;  // the output is a terminal: the countdown line shows there
    plataforma::Foco foco = plataforma::Foco::janela;
};

// capturar [-espera SEGUNDOS] <arquivo.png>: waits up to 60 s (or the given seconds) for a finger.
// Option errors go to `erros`.
nucleo::Status comandoCapturar(const std::vector<std::string>& args, std::ostream& saida, std::ostream& erros,
                               const ConsoleDeCaptura& console,
                               const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

nucleo::Status comandoLeitores(std::ostream& saida,
                               const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

}  // namespace agente
