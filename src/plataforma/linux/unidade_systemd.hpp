// The systemd unit that runs the service, as `servico-instalar` writes it.
#pragma once

#include <string>

#include "plataforma/instalacao_servico.hpp"

namespace plataforma {

std::string textoUnidadeSystemd(const DefinicaoServico& definicao, const std::string& executavel);

}  // namespace plataforma
