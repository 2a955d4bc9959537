// The console commands that use the reader directly: `capturar` (one image into a PNG file, with the raw
// record beside it) and `leitores` (the readers the framework sees).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/winbio.hpp"

namespace agente {

nucleo::Status comandoCapturar(const std::vector<std::string>& args, std::ostream& saida,
                               const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

nucleo::Status comandoLeitores(std::ostream& saida,
                               const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

}  // namespace agente
