// Test support (Linux): a D-Bus bus of the test's own set up like the system bus (a dbus-daemon with a
// configuration of its own in a temporary folder, listening on a Unix socket there), and a stand-in for
// logind on it that owns org.freedesktop.login1 and announces the computer's sleeps and wake-ups.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "ambiente.hpp"

struct sd_bus;

namespace teste {

class BarramentoPrivado {
  public:
    // Starts the bus; throws when it does not start.
    BarramentoPrivado();
    ~BarramentoPrivado();
    BarramentoPrivado(const BarramentoPrivado&) = delete;
    BarramentoPrivado& operator=(const BarramentoPrivado&) = delete;

    // The bus's address, as DBUS_SYSTEM_BUS_ADDRESS takes it.
    const std::string& endereco() const { return endereco_; }

  private:
    apoio::PastaTemporaria pasta_;
    std::string endereco_;
    pid_t pid_ = -1;
};

class LogindSubstituto {
  public:
    // Connects to the bus at `endereco` and owns logind's name there; throws when it cannot.
    explicit LogindSubstituto(const std::string& endereco);
    ~LogindSubstituto();
    LogindSubstituto(const LogindSubstituto&) = delete;
    LogindSubstituto& operator=(const LogindSubstituto&) = delete;

    // Emits PrepareForSleep(`dormindo`) and returns once every other connection of the bus has handled
    // it: each is pinged after the signal, and a connection answers in the order its messages came.
    // Without `comoLogind` the signal goes out while the stand-in gives logind's name up, as some other
    // program would send it. Throws when the signal or a ping fails.
    void prepararSono(bool dormindo, bool comoLogind = true);

  private:
    struct Fechar {
        void operator()(sd_bus* b) const;
    };
    std::unique_ptr<sd_bus, Fechar> bus_;
};

}  // namespace teste
