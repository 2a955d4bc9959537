// The installer and remover roles of the station's service.
#pragma once

#include <string>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/instalacao_servico.hpp"

namespace agente {

plataforma::DefinicaoServico definicaoDoServico();

nucleo::Status instalarServico(const std::vector<std::string>& args);
nucleo::Status removerServico(const std::vector<std::string>& args);

}  // namespace agente
