// Where per-user, per-login files of the desktop roles live (the tray's single-instance lock, its wake-up
// socket, the page that leads the browser to the panel): a folder only the user can enter, so that no
// other account can take those names first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "nucleo/erro.hpp"

namespace plataforma {

// The places looked at, in order.
struct LugaresDaSessao {
    std::optional<std::string> runtime;     // XDG_RUNTIME_DIR, set by the login session: used as it is
    std::filesystem::path pastaEmRun;       // /run/user/<uid>: used when it is the user's, mode 0700
    std::filesystem::path pastaTemporaria;  // the system's temporary folder, for "vestrio-<uid>" in it
};

// This process's places.
LugaresDaSessao lugaresDaSessao();

// The first of the places that is there: XDG_RUNTIME_DIR when set; /run/user/<uid> when it is a folder of
// this user that no one else may enter; else "vestrio-<uid>" in the temporary folder, created with mode
// 0700. That folder is refused, with what to do, when it is not a folder of this user or when other
// accounts may write in it (someone else made it first).
nucleo::Resultado<std::filesystem::path> pastaDaSessao(const LugaresDaSessao& lugares = lugaresDaSessao());

// The path for the object called `nome` (the part after its last backslash) with `sufixo`, in that folder.
nucleo::Resultado<std::string> caminhoNaSessao(const std::string& nome, const std::string& sufixo);

}  // namespace plataforma
