// Threads with an owner. Each runs a function under a context of its own, which the owner's stop ends;
// the stop then waits for the threads at most a bounded time. A thread still running when that time is up
// is named in the log and handed over to the process, whose end (`fimDoProcesso`) joins it if it has
// ended by then and otherwise ends the process at once: static destruction never runs under a thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nucleo/contexto.hpp"

namespace nucleo {
namespace detalhe {
struct LinhaPropria;
}

class LinhasProprias {
  public:
    // `prazo`: how long a stop waits for the threads (for all of them together, as they end side by side).
    explicit LinhasProprias(Duracao prazo);
    // Stops as `parar` does.
    ~LinhasProprias();
    LinhasProprias(const LinhasProprias&) = delete;
    LinhasProprias& operator=(const LinhasProprias&) = delete;

    // Runs `corpo` on a thread of its own, under a context that ends when `pai` ends or the owner stops.
    // `oQueFaz` names the work in the log ("a captura do pedido p1"). Threads that have ended meanwhile are
    // joined here.
    void iniciar(std::string oQueFaz, const Contexto& pai,
                 std::move_only_function<void(const Contexto&)> corpo);

    // Ends the context of every thread started so far and waits for them until the deadline. Each one
    // still running then is logged ("parada: %s não terminou em %s; a parada segue sem esperar") and
    // handed over to the process. True when all ended in time.
    bool parar();

  private:
    const Duracao prazo_;
    std::mutex mu_;
    std::vector<std::unique_ptr<detalhe::LinhaPropria>> linhas_;
};

// The owner of the work that belongs to the whole process rather than to an object (removing a
// short-lived file, collecting a finished child process); `fimDoProcesso` stops it, with a deadline of one
// second.
LinhasProprias& linhasDoProcesso();

// What the threads handed over to the process and still running are doing; those that ended are joined.
std::vector<std::string> linhasAindaRodando();

// The end of `main`: stops `linhasDoProcesso`, then returns `codigo` when no thread handed over to the
// process still runs. Otherwise logs each one ("fim do processo com %s ainda rodando: saída imediata") and
// ends the process here with `codigo`, without the static destructors and exit handlers that would take
// away what those threads still use.
int fimDoProcesso(int codigo);

}  // namespace nucleo
