#include "rede/fila_escrita.hpp"

#include "nucleo/formatacao.hpp"
#include "rede/falhas_conexao.hpp"

namespace rede {

using boost::system::error_code;

void Escrita::concluir(nucleo::Status s) {
    prazo.cancel();
    if (!pronto) return;
    auto p = std::move(pronto);
    pronto = nullptr;
    p(std::move(s));
}

FilaEscrita::FilaEscrita(boost::asio::io_context& io, const TemposConexao& tempos,
                         const std::optional<nucleo::Erro>& queda, Envio enviar, Queda derrubar)
    : io_(io), tempos_(tempos), queda_(queda), enviar_(std::move(enviar)), derrubar_(std::move(derrubar)) {}

void FilaEscrita::enfileirar(std::string texto, bool ePing, nucleo::Contexto::Relogio::time_point limite,
                             std::move_only_function<void(nucleo::Status)> pronto) {
    auto w = std::make_shared<Escrita>(io_);
    w->texto = ePing ? std::to_string(++pings_) : std::move(texto);
    w->ePing = ePing;
    w->pronto = std::move(pronto);
    w->prazo.expires_at(limite);
    w->prazo.async_wait([this, w](error_code ec) {
        if (ec) return;
        auto e = tempoEsgotado(w->ePing ? nucleo::formatar("o servidor não respondeu ao ping em %s",
                                                           nucleo::textoDuracao(tempos_.prazoPong))
                                        : nucleo::formatar("a escrita não terminou em %s",
                                                           nucleo::textoDuracao(tempos_.escrita)));
        derrubar_(e);
        w->concluir(nucleo::falha(e));
    });
    fila_.push_back(std::move(w));
    proxima();
}

void FilaEscrita::pongRecebido(std::string_view carga) {
    if (pongEsperado_ && carga == pongEsperado_->texto) std::exchange(pongEsperado_, nullptr)->concluir({});
}

void FilaEscrita::derrubada() {
    if (pongEsperado_) std::exchange(pongEsperado_, nullptr)->concluir(nucleo::falha(*queda_));
    proxima();
}

void FilaEscrita::proxima() {
    while (!escrevendo_ && !fila_.empty()) {
        auto w = std::move(fila_.front());
        fila_.pop_front();
        if (!w->pronto) continue;
        if (queda_) {
            w->concluir(nucleo::falha(*queda_));
            continue;
        }
        escrevendo_ = true;
        if (w->ePing) pongEsperado_ = w;
        enviar_(*w, [this, w](error_code ec) {
            escrevendo_ = false;
            if (ec) {
                if (pongEsperado_ == w) pongEsperado_ = nullptr;
                w->concluir(nucleo::falha(queda_ ? *queda_ : erroNaConexao("escrita", ec)));
            } else if (!w->ePing) {
                w->concluir({});
            }
            proxima();
        });
    }
}

}  // namespace rede
