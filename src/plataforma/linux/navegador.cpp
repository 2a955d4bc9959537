// Linux: xdg-open with the address or file, started directly; a thread of its own collects its exit
// status so that no finished child is left behind while the program it started keeps running.
#include "plataforma/navegador.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "nucleo/formatacao.hpp"

extern char** environ;

namespace plataforma {
namespace {

nucleo::Status xdgOpen(std::string argumento) {
    std::string programa = "xdg-open";
    char* argv[] = {programa.data(), argumento.data(), nullptr};
    pid_t pid = 0;
    if (const int erro = posix_spawnp(&pid, programa.c_str(), nullptr, nullptr, argv, environ); erro != 0)
        return nucleo::falha(nucleo::erroF("xdg-open: %s", std::strerror(erro)));
    std::thread([pid] {
        int estado = 0;
        while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

}  // namespace

nucleo::Status abrirEndereco(const std::string& endereco) {
    return xdgOpen(endereco);
}

nucleo::Status abrirArquivoDeTexto(const std::filesystem::path& arquivo) {
    return xdgOpen(arquivo.string());
}

}  // namespace plataforma
