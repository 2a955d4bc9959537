// Whether a program lies where only the system's administrators can change it. The service manager runs
// the service's executable with every right, so an executable that another account can replace, or
// whose folder it can change, would hand that account those rights.
#pragma once

#include <filesystem>
#include <optional>

#include "nucleo/erro.hpp"

namespace plataforma {

// The first of `arquivo` and the folders above it, up to the root, that an account other than the
// administrators' may change; nothing when there is none. Linux: owned by another user than root, or
// writable by its group or by everyone. Windows: an access list that lets an account other than
// SYSTEM, Administrators, TrustedInstaller, CREATOR OWNER and the members of Administrators change the
// file or plant one beside it, or, further up, rename or delete what a folder holds (adding new
// entries to a folder further up replaces nothing), or change a list or an owner.
nucleo::Resultado<std::optional<std::filesystem::path>> caminhoAlteravelPorOutros(
    const std::filesystem::path& arquivo);

// Where an administrator copies a program that only administrators may change: /usr/local/bin on
// Linux, the Program Files folder on Windows.
std::filesystem::path pastaProtegidaDeProgramas();

}  // namespace plataforma
