#include "plataforma/linux/pasta_da_sessao.hpp"

#include <unistd.h>

#include <cstdlib>

namespace plataforma {

std::string caminhoNaSessao(const std::string& nome, const std::string& sufixo) {
    const std::string base = nome.substr(nome.find_last_of('\\') + 1);
    if (const char* pasta = std::getenv("XDG_RUNTIME_DIR"); pasta != nullptr && *pasta != '\0')
        return std::string(pasta) + "/" + base + sufixo;
    return "/tmp/" + base + "-" + std::to_string(getuid()) + sufixo;
}

}  // namespace plataforma
