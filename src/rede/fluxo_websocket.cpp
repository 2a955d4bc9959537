#include "rede/fluxo_websocket.hpp"

namespace rede {

void FluxoWebSocket::escrever(const plataforma::PedacosEscrita& p, plataforma::ManipuladorES h) {
    const auto* b = static_cast<const std::uint8_t*>(p[0].data());
    const bool ecoDeBeast = p[0].size() == 8 && p[1].size() == 0 && b[0] == 0x88 && b[1] == 0x82;
    if (!eco_->pendente || !ecoDeBeast) return t_->escreverAlgum(p, std::move(h));
    eco_->pendente = false;
    auto& q = eco_->quadro;
    q.assign({0x88, static_cast<std::uint8_t>(0x80 | eco_->carga.size()), b[2], b[3], b[4], b[5]});
    for (std::size_t i = 0; i < eco_->carga.size(); ++i)
        q.push_back(static_cast<std::uint8_t>(eco_->carga[i]) ^ b[2 + i % 4]);
    escreverEco(0, std::move(h));
}

void FluxoWebSocket::escreverEco(std::size_t feito, plataforma::ManipuladorES h) {
    t_->escreverAlgum({boost::asio::buffer(eco_->quadro) + feito},
                      [this, feito, h = std::move(h)](boost::system::error_code ec, std::size_t n) mutable {
                          if (ec) return std::move(h)(ec, std::size_t{0});
                          if (feito + n == eco_->quadro.size()) return std::move(h)(ec, std::size_t{8});
                          escreverEco(feito + n, std::move(h));
                      });
}

void beast_close_socket(FluxoWebSocket& f) {
    f.derrubar();
}

}  // namespace rede
