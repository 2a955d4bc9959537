// Linux: xdg-open with the address or file, started directly; a thread of its own collects its exit
// status so that no finished child is left behind while the program it started keeps running.
//
// Every user of the machine can read a program's command line (ps), and the addresses opened here carry
// a secret (the browser panel's). So xdg-open, and the browser after it, get the name of a page that only
// this user can read, in the user's runtime folder, which leads to the address; the page is removed a
// minute later.
#include "plataforma/navegador.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "nucleo/formatacao.hpp"
#include "nucleo/html.hpp"
#include "plataforma/arquivos.hpp"

extern char** environ;

namespace plataforma {
namespace {

// Long enough for a browser that is not running yet to start and read the page.
constexpr auto kVidaDaPagina = std::chrono::minutes(1);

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

// XDG_RUNTIME_DIR belongs to the user alone; without it, the system's temporary folder.
std::filesystem::path pastaDaPagina() {
    if (auto pasta = variavelAmbiente("XDG_RUNTIME_DIR"); pasta && !pasta->empty()) return *pasta;
    return std::filesystem::temp_directory_path();
}

std::string paginaQueLevaA(const std::string& endereco) {
    const std::string destino = nucleo::escaparHTML(endereco);
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
           "<meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           destino + "\"><title>Painel do conector</title></head>\n<body><p><a href=\"" + destino +
           "\">Abrir o painel do conector</a></p></body></html>\n";
}

}  // namespace

nucleo::Status abrirEndereco(const std::string& endereco) {
    std::random_device aleatorio;
    const std::filesystem::path pagina =
        pastaDaPagina() / nucleo::formatar("vestrio-painel-%08x.html", aleatorio());
    if (auto gravada = gravarArquivoProtegido(pagina, paginaQueLevaA(endereco), Protecao::arquivoPessoal);
        !gravada)
        return gravada;
    std::thread([pagina] {
        std::this_thread::sleep_for(kVidaDaPagina);
        std::error_code ignorado;
        std::filesystem::remove(pagina, ignorado);
    }).detach();
    return xdgOpen(pagina.string());
}

nucleo::Status abrirArquivoDeTexto(const std::filesystem::path& arquivo) {
    return xdgOpen(arquivo.string());
}

}  // namespace plataforma
