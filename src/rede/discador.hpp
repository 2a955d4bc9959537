// The byte stream under a WebSocket connection with the server: the name looked up, TCP to the server
// or to its proxy, the proxy's tunnel when there is one, then TLS for wss://. Runs on the connection's
// I/O thread alone; the opening limit is the connection's, which asks `esgotado` for its error.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hub/url.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/transporte.hpp"
#include "rede/endereco_proxy.hpp"

namespace rede {

class Discador {
  public:
    explicit Discador(boost::asio::io_context& io);

    // Opens the stream to `url` (ws or wss), through `proxy` when one is given; `pronto` gets success when
    // the stream is ready, else why not. A failure before the tunnel is open is the proxy's, and carries
    // `FalhaProxy`: the server itself was never reached.
    void abrir(hub::URL url, std::optional<Proxy> proxy,
               std::move_only_function<void(nucleo::Status)> pronto);

    // The error of an opening that ran out of `limite` where it is now: the proxy's while the dialler
    // waits for the proxy's tunnel.
    nucleo::Erro esgotado(nucleo::Duracao limite) const;

    // Stops the name lookup and closes the socket and the stream at once; what is under way fails.
    void derrubar();

    // The stream, once `abrir` has succeeded.
    plataforma::Transporte& transporte() { return *transporte_; }

  private:
    void conectar(const boost::asio::ip::tcp::resolver::results_type& destinos);
    void iniciarTransporte();
    void falhar(const std::string& oQue, const boost::system::error_code& ec);
    void terminar(nucleo::Status s);

    boost::asio::ip::tcp::resolver resolvedor_;
    boost::asio::ip::tcp::socket soquete_;
    std::unique_ptr<plataforma::Transporte> transporte_;
    hub::URL url_;
    std::optional<Proxy> proxy_;
    std::string destino_;          // the server as the tunnel names it
    bool aEsperaDoProxy_ = false;  // between dialling a proxy and its tunnel opening
    std::move_only_function<void(nucleo::Status)> pronto_;
};

}  // namespace rede
