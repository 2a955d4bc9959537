// The byte streams under the small local HTTP servers and their client: a connection, a listener that
// accepts them, and the dialers. Reads and writes block the calling thread; `derrubar` may come from any
// other thread and makes them fail at once, which is how time limits and closing are enforced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"

namespace plataforma {

class CanalHTTP {
  public:
    virtual ~CanalHTTP() = default;
    // Some bytes into `destino`; 0 when the peer closed its side.
    virtual nucleo::Resultado<std::size_t> ler(std::span<char> destino) = 0;
    // All of `dados`.
    virtual nucleo::Status escrever(std::string_view dados) = 0;
    // Breaks the connection: reads and writes under way or to come fail, and the peer sees it closed.
    virtual void derrubar() = 0;
    // Why the peer may not be served (who it is, for the log), or nothing when it may. Channels whose
    // access the system already restricts admit every peer.
    virtual std::optional<std::string> recusa() { return std::nullopt; }
};

class OuvinteHTTP {
  public:
    virtual ~OuvinteHTTP() = default;
    // Waits for the next connection; fails once `fechar` was called.
    virtual nucleo::Resultado<std::unique_ptr<CanalHTTP>> aceitar() = 0;
    // Stops accepting; new clients are refused from now on.
    virtual void fechar() = 0;
    virtual std::string endereco() const = 0;
};

// TCP on 127.0.0.1, on a port the system chooses; the address is "127.0.0.1:<port>".
nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> abrirOuvinteTCPLocal();

// The service's local channel. Fails while another live process holds it.
nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> abrirOuvinteCanalLocal();

// Connects to the service's local channel; waiting for it to accept stops when the context ends.
nucleo::Resultado<std::unique_ptr<CanalHTTP>> discarCanalLocal(const nucleo::Contexto& ctx);

// Connects to that port of 127.0.0.1.
nucleo::Resultado<std::unique_ptr<CanalHTTP>> discarTCPLocal(std::uint16_t porta);

}  // namespace plataforma
