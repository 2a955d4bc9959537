// Windows: who may change a file or folder, read from its access list.
#pragma once

#include <windows.h>

namespace plataforma {

// The descriptor's access list lets an account other than SYSTEM, Administrators, TrustedInstaller and
// CREATOR OWNER write, append, delete children, or change the list or the owner; a descriptor without
// a list lets everyone do everything. Entries that only folders below inherit do not count.
bool descritorPermiteAlterar(PSECURITY_DESCRIPTOR descritor);

}  // namespace plataforma
