// Beast's synchronous stream over a CanalHTTP, for the HTTP server and client. A failure of the channel
// itself is kept, so that callers tell it apart from a malformed message and report its own text.
#pragma once

#include <boost/asio/error.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/system/system_error.hpp>
#include <optional>

#include "plataforma/canal_http.hpp"

namespace rede {

class FluxoCanal {
  public:
    explicit FluxoCanal(plataforma::CanalHTTP& canal) : canal_(canal) {}

    template <class Pedacos>
    std::size_t read_some(const Pedacos& pedacos, boost::system::error_code& ec) {
        const auto destino = boost::beast::buffers_front(pedacos);
        auto n = canal_.ler({static_cast<char*>(destino.data()), destino.size()});
        if (!n) return falhou(n.error(), ec);
        if (*n == 0 && destino.size() != 0) return falhou(nucleo::Erro("a conexão foi fechada"), ec);
        ec = {};
        return *n;
    }

    template <class Pedacos>
    std::size_t write_some(const Pedacos& pedacos, boost::system::error_code& ec) {
        std::size_t total = 0;
        for (const auto pedaco : boost::beast::buffers_range_ref(pedacos)) {
            auto r = canal_.escrever({static_cast<const char*>(pedaco.data()), pedaco.size()});
            if (!r) return falhou(r.error(), ec);
            total += pedaco.size();
        }
        ec = {};
        return total;
    }

    // Beast's stream concepts also ask for the throwing forms.
    template <class Pedacos>
    std::size_t read_some(const Pedacos& pedacos) {
        return lancarSeFalhou([&](auto& ec) { return read_some(pedacos, ec); });
    }
    template <class Pedacos>
    std::size_t write_some(const Pedacos& pedacos) {
        return lancarSeFalhou([&](auto& ec) { return write_some(pedacos, ec); });
    }

    // The channel's own failure, if one happened.
    const std::optional<nucleo::Erro>& falha() const { return falha_; }

  private:
    std::size_t falhou(nucleo::Erro e, boost::system::error_code& ec) {
        falha_ = std::move(e);
        ec = boost::asio::error::eof;
        return 0;
    }

    template <class Operacao>
    static std::size_t lancarSeFalhou(Operacao operacao) {
        boost::system::error_code ec;
        const std::size_t n = operacao(ec);
        if (ec) throw boost::system::system_error(ec);
        return n;
    }

    plataforma::CanalHTTP& canal_;
    std::optional<nucleo::Erro> falha_;
};

}  // namespace rede
