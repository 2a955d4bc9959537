// A wake-up that other processes of the same user and session send by name: a named auto-reset event on
// Windows, a datagram socket in the user's runtime folder on Linux. Only the holder of the name's
// instance claim (InstanciaUnica) creates one, so a name has one listener.
#pragma once

#include <memory>
#include <string>

#include "nucleo/erro.hpp"

namespace plataforma {

class Chamado {
  public:
    // Starts listening on `nome` ("Local\\Nome" on Windows; on Linux the part after the last backslash
    // names the socket). A name that cannot be taken leaves a listener that only `encerrar` wakes.
    explicit Chamado(const std::string& nome);
    ~Chamado();
    Chamado(const Chamado&) = delete;
    Chamado& operator=(const Chamado&) = delete;

    // Blocks until a call arrives on the name (true) or `encerrar` was called (false, at once, from then
    // on). Calls that came while nobody waited wake it at least once.
    bool esperar();
    // Wakes `esperar` for good, now and at every later call: ends the thread that waits.
    void encerrar();

  private:
    struct Recursos;
    std::unique_ptr<Recursos> recursos_;
};

// Calls the listener of `nome`; fails when no process listens on it.
nucleo::Status chamar(const std::string& nome);

}  // namespace plataforma
