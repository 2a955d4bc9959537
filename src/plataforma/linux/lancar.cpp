#include "plataforma/linux/lancar.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "nucleo/formatacao.hpp"

extern char** environ;

namespace plataforma {

nucleo::Resultado<pid_t> lancarPrograma(const std::vector<std::string>& argumentos) {
    // posix_spawnp declares its arguments without const, as C's main does; it does not change them.
    std::vector<char*> argv;
    for (const auto& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int erro = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); erro != 0)
        return nucleo::falha(nucleo::erroF("%s: %s", argumentos[0], std::strerror(erro)));
    return pid;
}

int esperarTermino(pid_t pid) {
    int estado = 0;
    while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    return estado;
}

}  // namespace plataforma
