// Linux: a datagram socket "<name>.sock" in the user's session folder; a call is a one-byte datagram.
// Ending shuts the socket down, which wakes the waiting poll at once and every later one with a hang-up.
#include "plataforma/chamado.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plataforma/linux/descritor.hpp"
#include "plataforma/linux/pasta_da_sessao.hpp"

namespace plataforma {
namespace {

// The socket address of a path; false when the path does not fit.
bool endereco(const std::string& caminho, sockaddr_un& saida) {
    saida = {};
    saida.sun_family = AF_UNIX;
    if (caminho.size() >= sizeof(saida.sun_path)) return false;
    std::memcpy(saida.sun_path, caminho.c_str(), caminho.size() + 1);
    return true;
}

}  // namespace

struct Chamado::Recursos {
    Descritor socket;
    std::string caminho;  // removed with the listener, when it was bound
};

Chamado::Chamado(const std::string& nome) : recursos_(std::make_unique<Recursos>()) {
    recursos_->socket = Descritor(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un local{};
    const auto caminho = caminhoNaSessao(nome, ".sock");
    if (!recursos_->socket.aberto() || !caminho || !endereco(*caminho, local)) return;
    // A socket left by a listener that died is taken over; only the holder of the instance claim gets here.
    unlink(caminho->c_str());
    if (bind(recursos_->socket.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0)
        recursos_->caminho = *caminho;
}

Chamado::~Chamado() {
    if (!recursos_->caminho.empty()) unlink(recursos_->caminho.c_str());
}

bool Chamado::esperar() {
    if (!recursos_->socket.aberto()) return false;
    for (;;) {
        pollfd p{.fd = recursos_->socket.fd(), .events = POLLIN, .revents = 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
        // The calls that queued up are one wake.
        bool chamado = false;
        char byte;
        while (recv(recursos_->socket.fd(), &byte, sizeof(byte), MSG_DONTWAIT) > 0)
            chamado = true;
        if (chamado) return true;
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    }
}

void Chamado::encerrar() {
    if (recursos_->socket.aberto()) shutdown(recursos_->socket.fd(), SHUT_RDWR);
}

nucleo::Status chamar(const std::string& nome) {
    const auto caminho = caminhoNaSessao(nome, ".sock");
    if (!caminho) return nucleo::falha(caminho.error());
    sockaddr_un destino{};
    if (!endereco(*caminho, destino)) return nucleo::falha(nucleo::Erro("caminho longo demais: " + *caminho));
    const Descritor s(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.aberto()) return nucleo::falha(nucleo::Erro(std::string("socket: ") + std::strerror(errno)));
    const ssize_t enviado =
        sendto(s.fd(), "c", 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&destino), sizeof(destino));
    if (enviado < 0) return nucleo::falha(nucleo::Erro(*caminho + ": " + std::strerror(errno)));
    return {};
}

}  // namespace plataforma
