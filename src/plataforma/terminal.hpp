// The console as the console commands talk to it: reading a secret without showing it, and hearing the
// user's interrupt (Ctrl+C, Ctrl+Break) or the system's request to end the process.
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

}  // namespace plataforma
