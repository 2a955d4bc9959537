// The conversation between the service and the system's service manager: status reports out,
// control requests in. Windows: the service control dispatcher. Linux: a foreground process under
// systemd, with readiness and stopping notifications and SIGTERM/SIGINT as the stop request.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/erro.hpp"

namespace plataforma {

enum class EstadoServico { iniciando, rodando, parando };

enum class PedidoServico {
    parar,       // stop or shutdown
    interrogar,  // report the current status again
    outro,
};

class ConversaServico {
  public:
    virtual ~ConversaServico() = default;
    virtual void relatar(EstadoServico estado) = 0;
    // Waits for the next control request; nothing once no more can come.
    virtual std::optional<PedidoServico> proximoPedido() = 0;
};

// How the service ended: with `especifico`, `codigo` is the service's own exit code; otherwise a
// system error code (0 for a clean stop).
struct FimServico {
    bool especifico = false;
    std::uint32_t codigo = 0;
};

// Hands the process to the service manager under `nome`; `executar` runs the service and its return
// ends it. Returns when the service has stopped.
nucleo::Status despacharServico(const std::string& nome,
                                std::function<FimServico(ConversaServico&)> executar);

// The service manager that started the process keeps its standard error stream (systemd's journal,
// told by the JOURNAL_STREAM or INVOCATION_ID it sets). Never on Windows, where a service has none.
bool erroPadraoNoDiario();

}  // namespace plataforma
