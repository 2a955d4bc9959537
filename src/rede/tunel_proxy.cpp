/*
 * Opens a tunnel through an HTTP proxy on a socket already connected to it, and turns a refusal, a
 * strange answer or a hang-up into an error that carries FalhaProxy. abrirTunel writes the CONNECT
 * request, reads up to the blank line that ends the answer's header and leaves the verdict to
 * avaliarResposta. Both asynchronous steps share one Tunel with the request, the growing answer
 * and the caller's callback. Each way out of the handlers calls that callback once, as its last
 * act.
 */
#include "rede/tunel_proxy.hpp"

#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <memory>

#include "nucleo/base64.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"

namespace rede {
namespace {

namespace asio = boost::asio;
using Tipo = FalhaProxy::Tipo;

// A proxy's answer to CONNECT is a status line and a few headers; more than this is not a proxy's.
constexpr std::size_t limiteResposta = 16 * 1024;

// User and password go as one Base64 text: "u:s" becomes "dTpz". The last "\r\n" is the empty line
// that ends the header; without it the proxy would wait for more.
std::string pedidoConnect(const Proxy& p, const std::string& destino) {
    std::string pedido = "CONNECT " + destino + " HTTP/1.1\r\nHost: " + destino + "\r\n";
    if (p.temCredenciais()) {
        const std::string par = p.usuario + ":" + p.senha;
        pedido += "Proxy-Authorization: Basic " +
                  nucleo::codificarBase64({reinterpret_cast<const std::uint8_t*>(par.data()), par.size()}) +
                  "\r\n";
    }
    return pedido + "\r\n";
}

// The status of "HTTP/1.x NNN ...", or nothing when the answer does not start like one.
std::optional<int> statusDaResposta(std::string_view resposta) {
    // "HTTP/1.1 200" is the shortest answer accepted: 12 characters, with the space at index 8 and
    // the digits at 9 to 11.
    if (!resposta.starts_with("HTTP/1.") || resposta.size() < 12 || resposta[8] != ' ') return std::nullopt;
    int status = 0;
    const auto [fim, ec] = std::from_chars(resposta.data() + 9, resposta.data() + 12, status);
    // from_chars stops early at "20x" and takes a sign, as in "-12"; the end check rejects the
    // first and the minimum of 100 the second.
    if (ec != std::errc() || fim != resposta.data() + 12 || status < 100) return std::nullopt;
    return status;
}

nucleo::Erro naoRespondeuComoProxy(const Proxy& p) {
    return erroDeProxy(
        p, Tipo::naoEProxy, 0,
        nucleo::formatar("%s não respondeu como um proxy HTTP ao pedido de túnel", p.mostrado));
}

// tamanhoCabecalho counts the header with its blank line, while resposta may hold bytes read
// beyond it. "HTTP/1.1 200 Connection established" with its two line ends takes 39 bytes, so a
// buffer of 45 has 6 too many and fails.
nucleo::Status avaliarResposta(const Proxy& p, const std::string& destino, std::string_view resposta,
                               std::size_t tamanhoCabecalho) {
    const auto status = statusDaResposta(resposta);
    if (!status) return nucleo::falha(naoRespondeuComoProxy(p));
    if (*status / 100 == 2) {
        // A proxy sends nothing of the server's before the client speaks; bytes here are not a tunnel's.
        if (resposta.size() == tamanhoCabecalho) return {};
        return nucleo::falha(
            erroDeProxy(p, Tipo::naoEProxy, *status,
                        nucleo::formatar("%s enviou dados além da resposta ao pedido de túnel", p.mostrado)));
    }
    // 407 is a proxy's own status for credentials; some proxies (tinyproxy among them) answer wrong ones
    // with 401.
    const bool autenticacao = *status == 407 || *status == 401;
    // Statuses outside these lists, such as 302, 404 or 501, count as naoEProxy.
    const Tipo tipo =
        autenticacao     ? (p.temCredenciais() ? Tipo::recusouAutenticacao : Tipo::pediuAutenticacao)
        : *status == 403 ? Tipo::proibiu
        : (*status == 500 || *status == 502 || *status == 503 || *status == 504) ? Tipo::destinoInacessivel
                                                                                 : Tipo::naoEProxy;
    return nucleo::falha(
        erroDeProxy(p, tipo, *status,
                    nucleo::formatar("o proxy %s respondeu HTTP %d ao pedido de túnel para %s", p.mostrado,
                                     *status, destino)));
}

// The pending write and read point into pedido and resposta, so both must stay in place until the
// handlers finish.
struct Tunel {
    Proxy proxy;
    std::string destino;
    std::string pedido;
    std::string resposta;
    std::move_only_function<void(nucleo::Status)> pronto;
};

}  // namespace

nucleo::Erro erroDeProxy(const Proxy& p, FalhaProxy::Tipo tipo, int status, std::string texto,
                         std::optional<nucleo::Erro> causa) {
    FalhaProxy falha{tipo, status, p.mostrado, p.origem};
    if (causa) return nucleo::Erro::comCarga(std::move(texto), std::move(falha), std::move(*causa));
    return nucleo::Erro::comCarga(std::move(texto), std::move(falha));
}

// "::1" and "443" give "[::1]:443". nome must come without brackets, since any colon in it adds a
// pair.
std::string destinoDoTunel(const std::string& nome, const std::string& porta) {
    return (nome.find(':') == std::string::npos ? nome : "[" + nome + "]") + ":" + porta;
}

// soquete is held by reference and must outlive the call of pronto. No time limit is set here: a
// silent proxy keeps the read pending until the caller closes the socket.
void abrirTunel(asio::ip::tcp::socket& soquete, const Proxy& p, const std::string& destino,
                std::move_only_function<void(nucleo::Status)> pronto) {
    auto t = std::make_shared<Tunel>(Tunel{p, destino, pedidoConnect(p, destino), {}, std::move(pronto)});
    asio::async_write(
        soquete, asio::buffer(t->pedido), [&soquete, t](boost::system::error_code ec, std::size_t) {
            if (ec)
                return t->pronto(nucleo::falha(erroDeProxy(
                    t->proxy, Tipo::naoEProxy, 0, nucleo::formatar("%s fechou a conexão", t->proxy.mostrado),
                    plataforma::erroDeRede("pedido de túnel ao proxy", ec))));
            asio::async_read_until(
                soquete, asio::dynamic_buffer(t->resposta, limiteResposta), "\r\n\r\n",
                [t](boost::system::error_code ec2, std::size_t tamanhoCabecalho) {
                    if (!ec2)
                        return t->pronto(
                            avaliarResposta(t->proxy, t->destino, t->resposta, tamanhoCabecalho));
                    // An answer cut short counts only for a refusal it already states.
                    if (const auto status = statusDaResposta(t->resposta); status && *status / 100 != 2)
                        return t->pronto(
                            avaliarResposta(t->proxy, t->destino, t->resposta, t->resposta.size()));
                    // A 2xx whose header is cut short or outgrows limiteResposta ends here too,
                    // since the tunnel was never confirmed.
                    if (!t->resposta.empty())
                        return t->pronto(nucleo::falha(naoRespondeuComoProxy(t->proxy)));
                    t->pronto(nucleo::falha(
                        erroDeProxy(t->proxy, Tipo::naoEProxy, 0,
                                    nucleo::formatar("%s fechou a conexão sem responder ao pedido de túnel",
                                                     t->proxy.mostrado),
                                    plataforma::erroDeRede("resposta do proxy", ec2))));
                });
        });
}

}  // namespace rede
