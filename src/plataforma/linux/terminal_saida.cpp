// Linux: a terminal on standard output. A terminal emulator's window belongs to the emulator, not to the
// processes in it, and libfprint hands the finger to whoever opened the reader: there is no window to
// bring forward.
#include <unistd.h>

#include "plataforma/terminal.hpp"

namespace plataforma {

bool saidaEhTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool trazerConsoleProprioParaFrente() {
    return false;
}

}  // namespace plataforma
