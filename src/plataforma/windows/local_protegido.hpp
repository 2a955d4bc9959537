// Windows: who may change a file or folder, read from its access list.
#pragma once

#include <windows.h>

namespace plataforma {

// The descriptor's access list lets an account other than SYSTEM, Administrators, TrustedInstaller,
// CREATOR OWNER and the members of Administrators change the file or the folder that holds it (write,
// append, delete it or its children, change its list or owner); for a folder further up
// (`acimaDaPasta`), rename or delete what it holds or change its list or owner. A descriptor without a
// list lets everyone do everything; entries that only what lies below inherits do not count.
bool descritorPermiteAlterar(PSECURITY_DESCRIPTOR descritor, bool acimaDaPasta);

}  // namespace plataforma
