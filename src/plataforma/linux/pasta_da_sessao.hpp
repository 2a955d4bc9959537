// Where per-user, per-login files of the desktop roles live: XDG_RUNTIME_DIR (a folder only the user can
// enter, emptied at logout), or /tmp with the user's id in the name without it.
#pragma once

#include <string>

namespace plataforma {

// The path for the object called `nome` (the part after its last backslash) with `sufixo`.
std::string caminhoNaSessao(const std::string& nome, const std::string& sufixo);

}  // namespace plataforma
