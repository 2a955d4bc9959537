// Frames over a connected stream socket: sent whole by any thread, received by one with a deadline.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "nucleo/erro.hpp"
#include "plataforma/linux/descritor.hpp"
#include "plataforma/linux/filho_leitores/protocolo.hpp"

namespace plataforma::filho {

// Why a frame did not come; the error of `receber` carries it.
enum class FimDoCanal { fechado, prazo, foraDoProtocolo };

class Canal {
  public:
    using Relogio = std::chrono::steady_clock;

    explicit Canal(Descritor socket) : socket_(std::move(socket)) {}

    // Sends the whole frame; safe from several threads at once. Never raises SIGPIPE.
    nucleo::Status enviar(const Quadro& quadro);

    // The next frame, waiting until `ate`; nothing when `aviso` (a descriptor, when given) turns
    // readable first. The error's FimDoCanal says whether the other end closed, the time ran out or the
    // bytes broke the protocol.
    nucleo::Resultado<std::optional<Quadro>> receber(Relogio::time_point ate, int aviso = -1);

    // Receives without a deadline, for the side that only answers.
    nucleo::Resultado<Quadro> receber();

  private:
    Descritor socket_;
    std::mutex envio_;
    Remontador remontador_;
};

}  // namespace plataforma::filho
