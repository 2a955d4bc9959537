/*
 * Opens a connection in asynchronous stages: resolve a name, connect, cross the proxy's tunnel if
 * there is one, then start a TLS or plain transport. Each stage starts the next from its
 * completion handler, and success or failure ends in terminar, which hands the result to the
 * callback given to abrir. The handlers capture this, so the object has to outlive them. esgotado
 * only words the timeout error; derrubar is what stops the work in progress.
 */
#include "rede/discador.hpp"

#include <boost/asio/connect.hpp>

#include "nucleo/formatacao.hpp"
#include "plataforma/tls.hpp"
#include "rede/falhas_conexao.hpp"
#include "rede/tunel_proxy.hpp"

namespace rede {

using boost::system::error_code;
using tcp = boost::asio::ip::tcp;

Discador::Discador(boost::asio::io_context& io) : resolvedor_(io), soquete_(io) {}

void Discador::abrir(hub::URL url, std::optional<Proxy> proxy,
                     std::move_only_function<void(nucleo::Status)> pronto) {
    url_ = std::move(url);
    proxy_ = std::move(proxy);
    pronto_ = std::move(pronto);
    // A URL without a port takes its scheme's default: "wss" gives 443, anything else 80.
    const std::string porta = url_.porta().empty() ? (url_.esquema == "wss" ? "443" : "80") : url_.porta();
    destino_ = destinoDoTunel(url_.nome(), porta);
    aEsperaDoProxy_ = proxy_.has_value();
    // With a proxy, only the proxy's name is resolved here; the server's goes to the tunnel inside
    // destino_.
    resolvedor_.async_resolve(
        proxy_ ? proxy_->nome : url_.nome(), proxy_ ? proxy_->porta : porta,
        [this](error_code ec, tcp::resolver::results_type destinos) {
            if (ec)
                return falhar(
                    proxy_ ? nucleo::formatar("não foi possível encontrar o proxy %s", proxy_->mostrado)
                           : nucleo::formatar("não foi possível encontrar o servidor %q", url_.nome()),
                    ec);
            conectar(destinos);
        });
}

void Discador::conectar(const tcp::resolver::results_type& destinos) {
    boost::asio::async_connect(soquete_, destinos, [this](error_code ec, const tcp::endpoint&) {
        if (ec)
            return falhar(proxy_ ? nucleo::formatar("não foi possível conectar no proxy %s", proxy_->mostrado)
                                 : nucleo::formatar("não foi possível conectar em %s", url_.hospedeiro),
                          ec);
        soquete_.set_option(tcp::no_delay(true), ec);
        if (!proxy_) return iniciarTransporte();
        abrirTunel(soquete_, *proxy_, destino_, [this](nucleo::Status s) {
            aEsperaDoProxy_ = false;
            if (!s) return terminar(std::move(s));
            iniciarTransporte();
        });
    });
}

void Discador::iniciarTransporte() {
    // TLS gets the server's name even through a proxy, since the server is the tunnel's far end.
    // The socket moves into the transport, which is why derrubar has to reach both.
    transporte_ = url_.esquema == "wss" ? plataforma::criarTLS(std::move(soquete_), url_.nome())
                                        : plataforma::criarTCP(std::move(soquete_));
    transporte_->iniciar([this](nucleo::Status s) { terminar(std::move(s)); });
}

void Discador::falhar(const std::string& oQue, const error_code& ec) {
    nucleo::Erro e = erroNaConexao(oQue, ec);
    // With a proxy, the name and address tried were the proxy's, so the plain error becomes the
    // cause inside a proxy error.
    if (proxy_)
        e = erroDeProxy(*proxy_, FalhaProxy::Tipo::semResposta, 0,
                        nucleo::formatar("o proxy %s não respondeu", proxy_->mostrado), e);
    terminar(nucleo::falha(std::move(e)));
}

void Discador::terminar(nucleo::Status s) {
    // The callback leaves the member before it runs, so pronto_ is already empty during the call
    // and a new one set from inside it is not overwritten.
    std::exchange(pronto_, nullptr)(std::move(s));
}

nucleo::Erro Discador::esgotado(nucleo::Duracao limite) const {
    const std::string duracao = nucleo::textoDuracao(limite);
    nucleo::Erro e = tempoEsgotado(nucleo::formatar("tempo esgotado ao abrir a conexão com %s (%s)",
                                                    hub::urlSemCredenciais(url_.texto()), duracao));
    // Set from abrir until the tunnel answers: a timeout before that is blamed on the proxy, a
    // later one, as in the TLS handshake, is not.
    if (!aEsperaDoProxy_) return e;
    return erroDeProxy(*proxy_, FalhaProxy::Tipo::semResposta, 0,
                       nucleo::formatar("o proxy %s não respondeu em %s", proxy_->mostrado, duracao), e);
}

void Discador::derrubar() {
    error_code ignorado;
    resolvedor_.cancel();
    soquete_.close(ignorado);
    if (transporte_) transporte_->derrubar();
}

}  // namespace rede
