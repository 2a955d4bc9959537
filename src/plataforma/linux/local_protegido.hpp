// Linux: who may change a file or folder, read from its owner and permission bits.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "nucleo/erro.hpp"

namespace plataforma {

struct DonoEModo {
    uid_t dono = 0;
    mode_t modo = 0;
};

// Someone but root may change it: its owner is another user, or its group or everyone may write it (a
// group-writable entry is refused whatever its group: the bits also stand for an access list's mask).
bool alteravelPorOutros(const DonoEModo& d);

// The walk of caminhoAlteravelPorOutros from `arquivo` (an absolute path without links) up to the root,
// each entry read by `consultar`.
nucleo::Resultado<std::optional<std::filesystem::path>> primeiroAlteravel(
    const std::filesystem::path& arquivo,
    const std::function<nucleo::Resultado<DonoEModo>(const std::filesystem::path&)>& consultar);

}  // namespace plataforma
