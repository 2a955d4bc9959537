// The installer and remover roles of the station's service.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/instalacao_servico.hpp"

namespace agente {

plataforma::DefinicaoServico definicaoDoServico();

// Refuses, with what to do instead, an executable that an account other than the administrators'
// could replace (itself or a folder above it): the service would run whatever that account put there.
nucleo::Status conferirLocalDoExecutavel(const std::filesystem::path& executavel);

// Installs the service for the running executable once conferirLocalDoExecutavel accepts it.
nucleo::Status instalarServico(const std::vector<std::string>& args);
nucleo::Status removerServico(const std::vector<std::string>& args);

}  // namespace agente
