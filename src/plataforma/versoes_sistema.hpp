// What a support person needs to know of the system under the program: the operating system's name and
// version, and the biometric stack that reaches the readers (libfprint on Linux, the Windows Biometric
// Framework on Windows).
#pragma once

#include <string>

namespace plataforma {

// For example "Debian GNU/Linux 12 (bookworm), núcleo Linux 6.1.0-18-amd64 x86_64" or
// "Windows 10.0.19045 (x64)"; what cannot be read says so.
std::string versaoDoSistema();

// For example "libfprint 1.94.5" or "Windows Biometric Framework (winbio.dll 10.0.19041.1)".
std::string versaoDaBiometria();

}  // namespace plataforma
