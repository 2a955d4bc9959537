// Whose focus a console command's capture relies on.
#pragma once

#include "plataforma/leitores.hpp"

namespace agente {

// The Windows framework hands the finger to the process whose window is in front. A process that owns its
// console (double click, or the elevated copy in a console of its own) brings that window to the front
// and takes the framework's focus as the service does; one typed in a shell's console relies on that
// window, which the user is typing in.
plataforma::Foco focoDoConsole();

}  // namespace agente
