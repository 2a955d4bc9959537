// Windows: the console input mode for the echo, put back by a control handler of its own when the
// process is interrupted at the prompt; the console control handler for Ctrl+C, Ctrl+Break and
// the closing of the console, log-off and shutdown (the termination requests of a console process).
#include "plataforma/terminal.hpp"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace plataforma {

namespace {

// The console input and its mode as they were, for the handler below; one EcoDesligado lives at a time.
HANDLE entradaComEco = nullptr;
DWORD modoOriginal = 0;
std::atomic<bool> ecoARestaurar{false};

// Ctrl+C, Ctrl+Break or the console closing at a hidden prompt: the mode comes back before the next
// handler (by default the system's, which ends the process) runs.
BOOL WINAPI restaurarEco(DWORD) {
    if (ecoARestaurar.exchange(false)) SetConsoleMode(entradaComEco, modoOriginal);
    return FALSE;
}

}  // namespace

struct EcoDesligado::Estado {
    HANDLE entrada = nullptr;
    DWORD anterior = 0;
    bool vigiando = false;  // restaurarEco is registered
    bool desligou = false;
};

EcoDesligado::EcoDesligado() : e_(std::make_unique<Estado>()) {
    e_->entrada = GetStdHandle(STD_INPUT_HANDLE);
    if (e_->entrada == nullptr || e_->entrada == INVALID_HANDLE_VALUE) return;
    if (!GetConsoleMode(e_->entrada, &e_->anterior) || (e_->anterior & ENABLE_ECHO_INPUT) == 0) return;
    entradaComEco = e_->entrada;
    modoOriginal = e_->anterior;
    ecoARestaurar.store(true);
    e_->vigiando = SetConsoleCtrlHandler(restaurarEco, TRUE) != 0;
    e_->desligou = SetConsoleMode(e_->entrada, e_->anterior & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

EcoDesligado::~EcoDesligado() {
    // Unless the handler has put the mode back already.
    if (ecoARestaurar.exchange(false) && e_->desligou) SetConsoleMode(e_->entrada, e_->anterior);
    if (e_->vigiando) SetConsoleCtrlHandler(restaurarEco, FALSE);
}

bool EcoDesligado::desligou() const {
    return e_->desligou;
}

namespace {

std::mutex muEscuta;
std::function<void()> chamarAoInterromper;

BOOL WINAPI aoControle(DWORD evento) {
    switch (evento) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            std::lock_guard<std::mutex> g(muEscuta);
            if (!chamarAoInterromper) return FALSE;
            chamarAoInterromper();
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

struct EscutaDeInterrupcao::Estado {};

EscutaDeInterrupcao::EscutaDeInterrupcao(std::function<void()> aoInterromper)
    : e_(std::make_unique<Estado>()) {
    {
        std::lock_guard<std::mutex> g(muEscuta);
        chamarAoInterromper = std::move(aoInterromper);
    }
    SetConsoleCtrlHandler(aoControle, TRUE);
}

EscutaDeInterrupcao::~EscutaDeInterrupcao() {
    SetConsoleCtrlHandler(aoControle, FALSE);
    std::lock_guard<std::mutex> g(muEscuta);
    chamarAoInterromper = nullptr;
}

}  // namespace plataforma
