// Installing, updating and removing the station's service with the system's service manager.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/erro.hpp"

namespace plataforma {

struct DefinicaoServico {
    std::string nome;
    std::string nomeExibicao;
    std::string descricao;
    std::string argumento;  // the role the service manager starts the executable with
};

// Creates the service that runs `executavel`, or updates an existing one to point at it, sets its
// restart on failure, and starts it.
nucleo::Status instalarServico(const DefinicaoServico& definicao, const std::filesystem::path& executavel);

// Stops and removes the service; nothing to do when it is not installed.
nucleo::Status removerServico(const DefinicaoServico& definicao);

}  // namespace plataforma
