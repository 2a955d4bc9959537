// Linux: starting another program directly, without a shell, and waiting for it to end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace plataforma {

// Starts the program `argumentos[0]` (looked for in PATH) with `argumentos` as its arguments and this
// process's environment, and returns its pid; when it cannot start, "<program>: <reason>".
nucleo::Resultado<pid_t> lancarPrograma(const std::vector<std::string>& argumentos);

// Waits for the child `pid` to end; its status as waitpid reports it (WIFEXITED, WEXITSTATUS).
int esperarTermino(pid_t pid);

}  // namespace plataforma
