// The tunnel through an HTTP proxy: "CONNECT host:porta" on a socket connected to the proxy, with Basic
// credentials when the proxy address has them. Once the proxy answers 2xx, the socket carries the
// server's bytes as if connected to it: TLS and the WebSocket handshake follow unchanged.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/erro.hpp"
#include "rede/endereco_proxy.hpp"

namespace rede {

// Payload of the errors of a connection that failed at the proxy, so that explanations name the proxy
// and what to do about it.
struct FalhaProxy {
    enum class Tipo {
        semResposta,          // nothing listens, or the proxy did not answer in time
        pediuAutenticacao,    // 407 (or 401) and no credentials were sent
        recusouAutenticacao,  // 407 (or 401) to the credentials sent
        proibiu,              // 403
        naoEProxy,  // closed without an answer, answered something that is not HTTP, or refused CONNECT
        destinoInacessivel,  // 5xx: the proxy could not reach the server
    };
    Tipo tipo = Tipo::semResposta;
    int status = 0;      // the proxy's HTTP status, when it answered one
    std::string proxy;   // the proxy as shown: credentials as "***"
    std::string origem;  // where the proxy setting came from
};

nucleo::Erro erroDeProxy(const Proxy& p, FalhaProxy::Tipo tipo, int status, std::string texto,
                         std::optional<nucleo::Erro> causa = std::nullopt);

// "host:porta" as CONNECT names it: an IPv6 literal in brackets.
std::string destinoDoTunel(const std::string& nome, const std::string& porta);

// Asks the proxy for the tunnel and reads its answer. `pronto` is called on the socket's executor, with
// success when the tunnel is open, otherwise with an error that carries `FalhaProxy`.
void abrirTunel(boost::asio::ip::tcp::socket& soquete, const Proxy& p, const std::string& destino,
                std::move_only_function<void(nucleo::Status)> pronto);

}  // namespace rede
