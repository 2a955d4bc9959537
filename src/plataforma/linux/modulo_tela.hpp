// The desktop module: GTK's windows (the tray icon, the message box) live in a shared object of their
// own, vestrio-tela.so, which the executable opens the first time it shows a window. The console
// commands and the service never show one, so they never map GTK and the libraries it brings.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "nucleo/erro.hpp"
#include "plataforma/icone_bandeja.hpp"

namespace plataforma {

// What the module offers, as one table found under `kSimboloModuloTela`.
struct FuncoesTela {
    // An information box with one OK button, shown until the user closes it; false when there is no
    // display GTK can open.
    bool (*mensagem)(const std::string& titulo, const std::string& texto);
    // The tray icon on this session's display.
    std::unique_ptr<IconeBandeja> (*novoIconeBandeja)();
};

// A display is named for GTK to open (X11 or Wayland): without one no window can show, and the module
// need not be opened at all.
inline bool telaNomeada() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

inline constexpr const char* kArquivoModuloTela = "vestrio-tela.so";
inline constexpr const char* kSimboloModuloTela = "vestrio_funcoes_tela";

// The module of the executable at `executavel`: beside it (a build folder), else in lib/vestrio next to
// its folder (the package's /usr/bin/vestrio and /usr/lib/vestrio). Once opened, a module stays for the
// rest of the process: the windows and errors it made may live until the end.
nucleo::Resultado<const FuncoesTela*> abrirModuloTela(const std::filesystem::path& executavel);

// The running executable's module, opened on first use; later calls give the first call's answer.
nucleo::Resultado<const FuncoesTela*> moduloTela();

}  // namespace plataforma
