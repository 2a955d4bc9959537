// A small HTTP/1.1 server for this computer's own clients: the service's local API on its local channel
// and the tray's browser panel on the TCP loopback. Each connection gets a thread of its own that reads
// requests one after the other (keep-alive) and calls the handler for each; request bodies are never
// read (a connection whose request has one is closed after the answer). No input ends the process:
// whatever cannot be parsed or served is answered with an error or the connection is dropped, and what
// a client can hold is bounded (see LimitesHTTP).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "nucleo/erro.hpp"
#include "nucleo/formatacao.hpp"
#include "rede/http.hpp"

namespace plataforma {
class CanalHTTP;
class OuvinteHTTP;
}  // namespace plataforma

namespace rede {

struct LimitesHTTP {
    // Connections served at once. One more takes the place of the oldest connection that is waiting
    // for a request; when every one is being answered, it is closed unanswered.
    std::size_t conexoes = 32;
    // A request's header must arrive within this, counted from its first byte (and for the first
    // request, from the connection itself), or the connection is dropped without an answer.
    nucleo::Duracao cabecalho = std::chrono::seconds(10);
    // A kept-alive connection that sends no new request for this long is closed.
    nucleo::Duracao ocioso = std::chrono::seconds(5);
    // A client must take its answer within this, or the connection is dropped.
    nucleo::Duracao resposta = std::chrono::seconds(10);
};

// Where a connection is, as its server sees it: only one waiting for a request may be dropped to make
// room, and one dropped is never served again.
enum class FaseConexao { aguardando, atendendo, expulsa };

// What the server does on each connection's thread: reads the requests one after the other and answers
// each with `manipulador`, until the channel fails or closes, a request cannot be parsed (answered 400
// or 431 first), one asks to close, the connection stays idle too long or `fase` becomes `expulsa`.
// Returns with the channel still open.
void atenderConexaoHTTP(plataforma::CanalHTTP& canal, const ManipuladorHTTP& manipulador,
                        const LimitesHTTP& limites = {}, std::atomic<FaseConexao>* fase = nullptr);

class ServidorHTTP {
  public:
    // TCP on 127.0.0.1, on a port the system chooses.
    static nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ouvirTCPLocal(ManipuladorHTTP manipulador,
                                                                          const LimitesHTTP& limites = {});
    // The service's local channel: on Windows the named pipe "\\.\pipe\TavrinoDozadaVestrio" (local
    // system, administrators and interactive users only); on Linux a Unix socket in the data folder that
    // only root and the users logged in on this computer may connect to where logind lists them, and
    // whose other clients are answered 403 where it does not.
    // Fails while another process holds it.
    static nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ouvirCanalLocal(ManipuladorHTTP manipulador,
                                                                            const LimitesHTTP& limites = {});

    // Closes, then waits for handlers still running (their answers go nowhere).
    ~ServidorHTTP();
    ServidorHTTP(const ServidorHTTP&) = delete;
    ServidorHTTP& operator=(const ServidorHTTP&) = delete;

    // "127.0.0.1:<port>" for TCP; the channel's name otherwise.
    std::string endereco() const;

    // Stops listening and drops every open connection at once. Handlers under way run to their end.
    void fechar();

  private:
    struct Impl;
    explicit ServidorHTTP(std::unique_ptr<Impl> impl);
    static nucleo::Resultado<std::unique_ptr<ServidorHTTP>> servir(
        nucleo::Resultado<std::unique_ptr<plataforma::OuvinteHTTP>> ouvinte, ManipuladorHTTP manipulador,
        const LimitesHTTP& limites);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rede
