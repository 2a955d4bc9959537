// The writes of one WebSocket connection, on the wire one after the other in the order they were asked
// for: messages, and pings that wait for their pong. Each fails when it is not done by its own limit,
// which drops the connection. Runs on the connection's I/O thread alone.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rede/websocket.hpp"

namespace rede {

// A message or a ping waiting for its turn on the wire; its timer counts from the caller's call.
struct Escrita {
    explicit Escrita(boost::asio::io_context& io) : prazo(io) {}

    void concluir(nucleo::Status s);

    std::string texto;  // the message, or the ping's payload
    bool ePing = false;
    boost::asio::steady_timer prazo;
    std::move_only_function<void(nucleo::Status)> pronto;
};

class FilaEscrita {
  public:
    using FimEnvio = std::move_only_function<void(boost::system::error_code)>;
    // Puts one message or ping on the wire; `fim` gets how it went.
    using Envio = std::function<void(const Escrita&, FimEnvio fim)>;
    using Queda = std::function<void(nucleo::Erro)>;

    // `queda` is why the connection was dropped, once it was: writes then fail with it. `derrubar` drops
    // the connection, when a write runs out of its limit.
    FilaEscrita(boost::asio::io_context& io, const TemposConexao& tempos,
                const std::optional<nucleo::Erro>& queda, Envio enviar, Queda derrubar);

    // A message (`texto`), or a ping with a payload of its own; `limite` is when it fails.
    void enfileirar(std::string texto, bool ePing, nucleo::Contexto::Relogio::time_point limite,
                    std::move_only_function<void(nucleo::Status)> pronto);
    // A pong from the server: the ping waiting for it succeeds when the pong carries its payload.
    void pongRecebido(std::string_view carga);
    // After the connection was dropped: the ping waiting for its pong and every write still queued fail.
    void derrubada();

  private:
    // Starts the next write when none is on the wire.
    void proxima();

    boost::asio::io_context& io_;
    const TemposConexao& tempos_;
    const std::optional<nucleo::Erro>& queda_;
    Envio enviar_;
    Queda derrubar_;
    std::deque<std::shared_ptr<Escrita>> fila_;
    bool escrevendo_ = false;
    std::shared_ptr<Escrita> pongEsperado_;
    std::uint64_t pings_ = 0;
};

}  // namespace rede
