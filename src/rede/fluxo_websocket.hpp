// Beast's view of a plataforma::Transporte: the stream under the WebSocket layer of a Conexao. Beast
// answers a close frame from the server with the status alone; the closing handshake owes the server its
// reason too, so this stream rewrites that one frame, keeping Beast's mask.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/core/role.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "plataforma/transporte.hpp"

namespace rede {

// The close frame owed to the server, once its close has arrived.
struct EcoFechamento {
    bool pendente = false;
    std::string carga;                 // status in network order, then the reason
    std::vector<std::uint8_t> quadro;  // the frame written in place of Beast's
};

class FluxoWebSocket {
  public:
    using executor_type = boost::asio::any_io_executor;

    FluxoWebSocket(plataforma::Transporte& t, EcoFechamento& eco) : t_(&t), eco_(&eco) {}

    executor_type get_executor() const noexcept { return t_->executor(); }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& b, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [t = t_](auto h, boost::asio::mutable_buffer destino) {
                t->lerAlgum(destino, plataforma::ManipuladorES(std::move(h)));
            },
            token, boost::beast::buffers_front(b));
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& b, Token&& token) {
        plataforma::PedacosEscrita pedacos{};
        std::size_t n = 0;
        for (auto it = boost::asio::buffer_sequence_begin(b);
             it != boost::asio::buffer_sequence_end(b) && n < pedacos.size(); ++it) {
            const boost::asio::const_buffer pedaco(*it);
            if (pedaco.size() != 0) pedacos[n++] = pedaco;
        }
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto h, plataforma::PedacosEscrita p) {
                escrever(p, plataforma::ManipuladorES(std::move(h)));
            },
            token, pedacos);
    }

    void derrubar() { t_->derrubar(); }

  private:
    void escrever(const plataforma::PedacosEscrita& p, plataforma::ManipuladorES h);
    // Writes the whole replacement frame, then reports Beast's eight bytes as written.
    void escreverEco(std::size_t feito, plataforma::ManipuladorES h);

    plataforma::Transporte* t_;
    EcoFechamento* eco_;
};

// The end of a WebSocket connection closes the socket at once.
template <class Manipulador>
void async_teardown(boost::beast::role_type, FluxoWebSocket& f, Manipulador&& h) {
    f.derrubar();
    boost::asio::post(f.get_executor(), boost::beast::bind_front_handler(std::forward<Manipulador>(h),
                                                                         boost::system::error_code{}));
}

void beast_close_socket(FluxoWebSocket& f);

}  // namespace rede
