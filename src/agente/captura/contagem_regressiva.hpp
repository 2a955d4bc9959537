// The countdown line of a console that waits for a finger: "aguardando o dedo… 25 s", redrawn in place
// once a second until the wait ends, then erased so that the next line starts clean.
#pragma once

#include <cstddef>
#include <ostream>
#include <thread>

#include "nucleo/contexto.hpp"

namespace agente {

class ContagemRegressiva {
  public:
    // Counts the whole seconds left until the deadline of `espera`, for as long as this lives and
    // `espera` runs. `saida` is written by a thread of its own meanwhile: nothing else may write to it.
    ContagemRegressiva(std::ostream& saida, const nucleo::Contexto& espera);
    ~ContagemRegressiva();
    ContagemRegressiva(const ContagemRegressiva&) = delete;
    ContagemRegressiva& operator=(const ContagemRegressiva&) = delete;

  private:
    void contar(nucleo::Contexto ctx, nucleo::Contexto::Relogio::time_point prazo);
    void escrever(long long segundos);

    std::ostream& saida_;
    std::size_t largura_ = 0;  // of the line on screen, in characters
    nucleo::Cancelador parar_;
    std::thread linha_;
};

}  // namespace agente
