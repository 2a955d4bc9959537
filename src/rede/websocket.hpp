// One WebSocket connection with the biometric server. Dialling, reading, writing, pings and closing
// run asynchronously on the connection's own I/O thread; these calls wait for them under a context,
// whose cancellation drops the connection at once. Any number of threads may write at the same time:
// writes go out whole, one after the other.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "hub/mensagem.hpp"
#include "nucleo/contexto.hpp"

namespace rede {

using namespace std::chrono_literals;

struct TemposConexao {
    nucleo::Duracao abertura = 10s;       // name lookup, TCP, TLS and the WebSocket handshake together
    nucleo::Duracao escrita = 10s;        // each write, counted from the call
    nucleo::Duracao intervaloPing = 30s;  // between pings of the keep-alive task
    nucleo::Duracao prazoPong = 30s;      // from a ping to its pong
};

// Everything a dial is told about how to reach the server and keep the link, beside its address.
struct OpcoesConexao {
    TemposConexao tempos{};
    // The station's own proxy, "http://[usuario:senha@]host:porta"; empty: the system's settings decide
    // (rede/escolha_proxy.hpp), chosen again at every dial.
    std::string proxy{};
};

// The close status and reason that the server sent; carried by the error of the read that ended.
struct FechamentoRecebido {
    std::uint16_t status = 0;
    std::string motivo;
};

// Largest message accepted from the server.
inline constexpr std::size_t limiteLeitura = 32768;

class Conexao {
  public:
    // Dials a URL already normalised (ws:// or wss://) without extensions, subprotocols or headers of our
    // own. A handshake answered with another HTTP status fails with a text that says "status code 101".
    // Goes through the station's proxy when one is given, else through the system's (rede/escolha_proxy.hpp);
    // a failure at the proxy carries `FalhaProxy`.
    static nucleo::Resultado<std::shared_ptr<Conexao>> discar(const nucleo::Contexto& ctx,
                                                              const std::string& url,
                                                              const OpcoesConexao& opcoes = {});
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // The next text or binary message as a fresh record. A message over the limit is answered with close
    // 1009 and one that is not the record's JSON with 1007; a close from the server is answered with the
    // same status and reason and its error carries `FechamentoRecebido`.
    nucleo::Resultado<hub::Mensagem> ler(const nucleo::Contexto& ctx);
    // One text message; fails when it is not on the wire within the write limit, which drops the connection.
    nucleo::Status escrever(const nucleo::Contexto& ctx, const hub::Mensagem& m);
    // A ping and its pong within the pong limit; a missing pong drops the connection. Pongs arrive only
    // while a read is waiting.
    nucleo::Status ping(const nucleo::Contexto& ctx);
    // The closing handshake started by us: a close frame, then the server's answer within the write limit.
    nucleo::Status fechar(const nucleo::Contexto& ctx, std::uint16_t status, const std::string& motivo);
    // Closes the socket at once, without a close frame.
    void derrubar();

    const TemposConexao& tempos() const;

  private:
    struct Impl;
    explicit Conexao(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rede
