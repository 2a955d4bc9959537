// What the process entry asks of the operating system: how the process was started, whether it has
// administrator rights, its console, and the elevated relaunch. Behind an interface so that tests can
// play every answer (Wine, for one, always reports an elevated process).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace plataforma {

class Processo {
  public:
    virtual ~Processo() = default;

    // The service manager started this process (a failed test counts as no).
    virtual bool iniciadoComoServico() = 0;
    virtual bool elevado() = 0;
    // Starts a new, elevated copy of this executable with `args`; does not wait for it.
    virtual nucleo::Status relancarComoAdministrador(const std::vector<std::string>& args) = 0;
    virtual bool temConsole() = 0;
    // The process is the only one attached to its console, as when the system made the console for it.
    virtual bool abertoPorDuploClique() = 0;
    // Makes the standard streams reach a console before a console command runs: the parent's when
    // there is one, otherwise a new one of the process's own.
    virtual void prepararConsole() = 0;
    // An information message box (single OK button); returns when the user closes it.
    virtual void mensagem(const std::string& titulo, const std::string& texto) = 0;
};

Processo& processoAtual();

// Process-wide settings the executable runs with, made once at the start of `main`, before any thread.
void prepararProcesso();

// The command-line arguments after the program path, in UTF-8.
std::vector<std::string> argumentosDoProcesso(int argc, char** argv);

// The running executable's full path.
nucleo::Resultado<std::filesystem::path> caminhoDoExecutavel();

}  // namespace plataforma
