// The console as the console commands talk to it: reading a secret without showing it, hearing the
// user's interrupt (Ctrl+C, Ctrl+Break) or the system's request to end the process, redrawing a line in
// place, and bringing a console of the process's own to the front.
#pragma once

#include <functional>
#include <memory>

namespace plataforma {

// Turns off the echo of the standard input's terminal while it lives, so that what is typed is not
// shown. Changes nothing when the standard input is not a terminal (a pipe, a file). An interrupt that
// ends the process meanwhile (Ctrl+C at the prompt) turns the echo back on before the process ends.
// One at a time in a process.
class EcoDesligado {
  public:
    EcoDesligado();
    ~EcoDesligado();
    EcoDesligado(const EcoDesligado&) = delete;
    EcoDesligado& operator=(const EcoDesligado&) = delete;

    // The echo was on and is off now: the line break the user types will not show either.
    bool desligou() const;

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Calls `aoInterromper` (on a thread of its own) on an interrupt or a termination request, for as long as
// it lives; the previous handling of both comes back when it is destroyed.
class EscutaDeInterrupcao {
  public:
    explicit EscutaDeInterrupcao(std::function<void()> aoInterromper);
    ~EscutaDeInterrupcao();
    EscutaDeInterrupcao(const EscutaDeInterrupcao&) = delete;
    EscutaDeInterrupcao& operator=(const EscutaDeInterrupcao&) = delete;

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Standard output is a terminal (a console on Windows), where a line can be redrawn in place; not a pipe
// or a file.
bool saidaEhTerminal();

// When the process owns its console (the only process attached to it: opened by a double click, or the
// console of the elevated copy), brings the console's window to the front and answers true. A console
// shared with the shell it was typed in, or none, answers false and nothing changes.
bool trazerConsoleProprioParaFrente();

}  // namespace plataforma
