/*
 * Moves frames over the socket: sending writes one serialized frame under a mutex, while receiving
 * alternates between asking the reassembler for a whole frame and feeding it more bytes. Failures
 * carry a FimDoCanal, from which servirLeitores picks its exit code. Receiving takes no lock, so
 * it belongs to one thread.
 */
#include "plataforma/linux/filho_leitores/canal.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "nucleo/formatacao.hpp"

namespace plataforma::filho {
namespace {

nucleo::Erro fimDoCanal(FimDoCanal fim, std::string mensagem) {
    return nucleo::Erro::comCarga(std::move(mensagem), fim);
}

int milissegundosAte(Canal::Relogio::time_point ate) {
    if (ate == Canal::Relogio::time_point::max()) return -1;
    // Rounded up, since 0.4 ms left would otherwise truncate to 0 and end the wait early; a
    // deadline already past clamps to 0, which polls once without waiting.
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(ate - Canal::Relogio::now()).count();
    return static_cast<int>(std::clamp<decltype(falta)>(falta, 0, INT_MAX));
}

}  // namespace

nucleo::Status Canal::enviar(const Quadro& quadro) {
    const std::vector<std::uint8_t> bytes = serializar(quadro);
    // Held for the whole loop: send may take only part of the frame, and another thread's bytes in
    // between would break the framing.
    const std::lock_guard trava(envio_);
    for (std::size_t feito = 0; feito < bytes.size();) {
        const ssize_t n = ::send(socket_.fd(), bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return nucleo::falha(fimDoCanal(FimDoCanal::fechado,
                                            nucleo::formatar("o canal fechou (%s)", std::strerror(errno))));
        feito += static_cast<std::size_t>(n);
    }
    return {};
}

nucleo::Resultado<std::optional<Quadro>> Canal::receber(Relogio::time_point ate, int aviso) {
    for (;;) {
        // Gathered bytes come first: one recv can bring several frames, and poll does not report
        // bytes already taken from the socket.
        auto q = remontador_.proximo();
        if (!q) return nucleo::falha(fimDoCanal(FimDoCanal::foraDoProtocolo, q.error().mensagem()));
        if (*q) return std::move(*q);

        std::array<pollfd, 2> fds{pollfd{socket_.fd(), POLLIN, 0}, pollfd{aviso, POLLIN, 0}};
        const int prontos = ::poll(fds.data(), aviso >= 0 ? 2 : 1, milissegundosAte(ate));
        if (prontos < 0 && errno == EINTR) continue;
        if (prontos < 0)
            return nucleo::falha(
                fimDoCanal(FimDoCanal::fechado, nucleo::formatar("poll: %s", std::strerror(errno))));
        if (prontos == 0) return nucleo::falha(fimDoCanal(FimDoCanal::prazo, "o tempo de resposta acabou"));
        if (aviso >= 0 && (fds[1].revents & POLLIN) != 0) return std::optional<Quadro>();

        std::array<std::uint8_t, 64 * 1024> bloco;
        const ssize_t n = ::recv(socket_.fd(), bloco.data(), bloco.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return nucleo::falha(fimDoCanal(FimDoCanal::fechado, "o canal fechou"));
        remontador_.acrescentar(std::span(bloco).first(static_cast<std::size_t>(n)));
    }
}

nucleo::Resultado<Quadro> Canal::receber() {
    auto q = receber(Relogio::time_point::max());
    if (!q) return nucleo::falha(q.error());
    // The optional is full here: without a descriptor to watch, the other overload has no path
    // that returns it empty.
    return std::move(**q);
}

}  // namespace plataforma::filho
