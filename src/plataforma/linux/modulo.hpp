// Linux: the executable's modules, shared objects it opens only when it needs what they bring (GTK's
// windows, libfprint's drivers), so that a process that never needs them never maps those libraries.
#pragma once

#include <filesystem>

#include "nucleo/erro.hpp"

namespace plataforma {

struct DescricaoModulo {
    const char* arquivo;   // e.g. "vestrio-tela.so"
    const char* simbolo;   // the one name it exports
    const char* nome;      // how the user reads it: "módulo gráfico"
    const char* instalar;  // what to install when it will not load: "instale o GTK 3 (sudo apt install ...)"
};

// The module of the executable at `executavel`: beside it (a build folder), else in lib/vestrio next to
// its folder (the package's /usr/bin/vestrio and /usr/lib/vestrio); the address of its symbol. Once
// opened, a module stays for the rest of the process: what it made may live until the end.
nucleo::Resultado<void*> abrirModulo(const std::filesystem::path& executavel, const DescricaoModulo& modulo);

}  // namespace plataforma
