// The process-wide log: each line is the local date and time, a blank and the message, written in one
// piece so that lines from several threads never mix. Lines go to the error stream unless redirected.
#pragma once

#include <functional>
#include <string_view>

#include "nucleo/formatacao.hpp"

namespace nucleo {

using DestinoLog = std::function<void(std::string_view linha)>;

// Redirects the log (the service points it at its log file). An empty destination restores the error stream.
void definirDestinoLog(DestinoLog destino);

// Writes a finished line to the error stream at once, where the log goes unless redirected.
void escreverNoErroPadrao(std::string_view linha);

// Writes one line: date, time, message, and a line break when the message lacks one.
void registrarLinha(std::string_view mensagem);

template <class... A>
void logar(std::string_view modelo, const A&... args) {
    registrarLinha(formatar(modelo, args...));
}

}  // namespace nucleo
