// A stand-in for an HTTP proxy on loopback: it keeps the request each connection sends (up to the blank
// line that ends a header) and answers it with fixed bytes, then closes; an empty answer closes at once.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace teste {

class ProxyFalso {
  public:
    explicit ProxyFalso(std::string resposta) : resposta_(std::move(resposta)) {
        aceitador_.open(boost::asio::ip::tcp::v4());
        aceitador_.bind({boost::asio::ip::address_v4::loopback(), 0});
        aceitador_.listen();
        linha_ = std::thread([this] { servir(); });
    }
    // A blocking accept is not woken by closing the socket on Linux: a last connection of our own is.
    ~ProxyFalso() {
        parar_ = true;
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket s(io);
        boost::system::error_code ignorado;
        s.connect({boost::asio::ip::address_v4::loopback(), porta()}, ignorado);
        linha_.join();
    }
    ProxyFalso(const ProxyFalso&) = delete;
    ProxyFalso& operator=(const ProxyFalso&) = delete;

    unsigned short porta() const { return aceitador_.local_endpoint().port(); }
    std::vector<std::string> pedidos() {
        std::lock_guard<std::mutex> g(mu_);
        return pedidos_;
    }

  private:
    void servir() {
        for (;;) {
            boost::asio::ip::tcp::socket s(io_);
            boost::system::error_code ec;
            aceitador_.accept(s, ec);
            if (ec || parar_) return;
            std::string pedido;
            boost::asio::read_until(s, boost::asio::dynamic_buffer(pedido), "\r\n\r\n", ec);
            {
                std::lock_guard<std::mutex> g(mu_);
                pedidos_.push_back(pedido);
            }
            boost::asio::write(s, boost::asio::buffer(resposta_), ec);
            s.shutdown(boost::asio::socket_base::shutdown_both, ec);
        }
    }

    std::string resposta_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor aceitador_{io_};
    std::atomic<bool> parar_{false};
    std::mutex mu_;
    std::vector<std::string> pedidos_;
    std::thread linha_;
};

}  // namespace teste
