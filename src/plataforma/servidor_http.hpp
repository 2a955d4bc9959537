// A small HTTP/1.1 server for this computer's own clients: the service's local API on its local channel
// and the tray's browser panel on the TCP loopback. Each connection gets a thread of its own that reads
// requests one after the other (keep-alive) and calls the handler for each; request bodies are never
// read (a connection whose request has one is closed after the answer). A request's header must arrive
// within the header limit, or the connection is dropped without an answer.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "nucleo/erro.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/http.hpp"

namespace plataforma {

class CanalHTTP;
class OuvinteHTTP;

inline constexpr nucleo::Duracao limiteCabecalhoHTTP = std::chrono::seconds(10);

// What the server does on each connection's thread: reads the requests one after the other and answers
// each with `manipulador`, until the channel fails or closes, a request cannot be parsed (answered 400
// or 431 first) or one asks to close. Returns with the channel still open.
void atenderConexaoHTTP(CanalHTTP& canal, const ManipuladorHTTP& manipulador,
                        nucleo::Duracao limiteCabecalho = limiteCabecalhoHTTP);

class ServidorHTTP {
  public:
    // TCP on 127.0.0.1, on a port the system chooses.
    static nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ouvirTCPLocal(
        ManipuladorHTTP manipulador, nucleo::Duracao limiteCabecalho = limiteCabecalhoHTTP);
    // The service's local channel: on Windows the named pipe "\\.\pipe\TavrinoDozadaVestrio" (local
    // system, administrators and interactive users only); on Linux a Unix socket in the data folder.
    // Fails while another process holds it.
    static nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ouvirCanalLocal(
        ManipuladorHTTP manipulador, nucleo::Duracao limiteCabecalho = limiteCabecalhoHTTP);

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
        nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> ouvinte, ManipuladorHTTP manipulador,
        nucleo::Duracao limiteCabecalho);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plataforma
