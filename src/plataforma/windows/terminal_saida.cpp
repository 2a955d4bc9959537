// Windows: a console on standard output, and the console window of a process that owns its console
// brought to the front, where the biometric framework looks for the process a finger goes to.
#include <windows.h>

#include "plataforma/terminal.hpp"

namespace plataforma {

bool saidaEhTerminal() {
    DWORD modo = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &modo) != 0;
}

bool trazerConsoleProprioParaFrente() {
    DWORD processos[2];
    if (GetConsoleProcessList(processos, 2) != 1) return false;
    if (HWND janela = GetConsoleWindow(); janela != nullptr) {
        if (IsIconic(janela)) ShowWindow(janela, SW_RESTORE);
        SetForegroundWindow(janela);
    }
    return true;
}

}  // namespace plataforma
