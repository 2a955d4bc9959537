// One connection of the HTTP server on Beast: requests are parsed and answers written synchronously on
// the connection's own thread, over the platform's channels.
#include "rede/servidor_http.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <exception>
#include <optional>

#include "nucleo/contexto.hpp"
#include "nucleo/log_limitado.hpp"
#include "plataforma/canal_http.hpp"
#include "rede/fluxo_canal.hpp"

namespace rede {
namespace {

namespace http = boost::beast::http;
using Leitor = http::request_parser<http::empty_body>;

// Largest request header accepted: the local API and the panel need a few hundred bytes.
constexpr std::size_t limiteTamanhoCabecalho = 8 * 1024;

std::optional<char> valorHexa(char c) {
    if (c >= '0' && c <= '9') return static_cast<char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<char>(c - 'A' + 10);
    return std::nullopt;
}

// The path of a request target (origin form "/a/b?q", absolute form "http://host/a/b", or "*"),
// percent-decoded; nothing when the target is malformed.
std::optional<std::string> caminhoDoAlvo(std::string_view alvo) {
    if (alvo == "*") return std::string(alvo);
    if (const auto esquema = alvo.find("://"); !alvo.starts_with('/') && esquema != std::string_view::npos) {
        const auto inicio = alvo.find('/', esquema + 3);
        alvo = inicio == std::string_view::npos ? std::string_view("/") : alvo.substr(inicio);
    }
    if (!alvo.starts_with('/')) return std::nullopt;
    alvo = alvo.substr(0, alvo.find('?'));
    std::string caminho;
    for (std::size_t i = 0; i < alvo.size(); ++i) {
        if (alvo[i] != '%') {
            caminho += alvo[i];
            continue;
        }
        const auto alto = i + 2 < alvo.size() ? valorHexa(alvo[i + 1]) : std::nullopt;
        const auto baixo = i + 2 < alvo.size() ? valorHexa(alvo[i + 2]) : std::nullopt;
        if (!alto || !baixo) return std::nullopt;
        caminho += static_cast<char>(*alto << 4 | *baixo);
        i += 2;
    }
    return caminho;
}

// The request as the handler sees it; nothing when its target is malformed or it names its host twice.
std::optional<PedidoHTTP> pedidoDe(const http::request<http::empty_body>& m) {
    auto caminho = caminhoDoAlvo(m.target());
    if (!caminho || m.count(http::field::host) > 1) return std::nullopt;
    PedidoHTTP p{std::string(m.method_string()), std::string(m.target()), std::move(*caminho), {}};
    for (const auto& campo : m)
        p.cabecalhos.emplace_back(campo.name_string(), campo.value());
    return p;
}

bool semCorpo(int status) {
    return status / 100 == 1 || status == 204 || status == 304;
}

bool escrever(FluxoCanal& fluxo, const RespostaHTTP& r, unsigned versao, bool manter, bool soCabecalho) {
    http::response<http::string_body> m;
    m.version(versao);
    m.result(static_cast<unsigned>(r.status >= 100 && r.status <= 999 ? r.status : 500));
    for (const auto& [nome, valor] : r.cabecalhos)
        m.insert(nome, valor);
    if (!semCorpo(r.status)) {
        m.body() = r.corpo;
        m.content_length(r.corpo.size());
    }
    m.keep_alive(manter);
    boost::system::error_code ec;
    if (soCabecalho) {
        http::response_serializer<http::string_body> s(m);
        http::write_header(fluxo, s, ec);
    } else {
        http::write(fluxo, m, ec);
    }
    return !ec;
}

// Runs `operacao` (a read or a write) with the channel dropped if it lasts past `limite`, which makes
// the operation fail.
template <class Operacao>
void comPrazo(plataforma::CanalHTTP& canal, nucleo::Duracao limite, Operacao operacao) {
    const auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limite);
    const auto vigia = ctx.aoCancelar([&canal] { canal.derrubar(); });
    operacao();
}

nucleo::LogLimitado& avisosDeConexao() {
    static nucleo::LogLimitado avisos;
    return avisos;
}

// One request read, answered and written; false when the connection ends after it (or instead of it).
bool atenderPedido(plataforma::CanalHTTP& canal, FluxoCanal& fluxo, boost::beast::flat_buffer& entrada,
                   const ManipuladorHTTP& manipulador, const LimitesHTTP& limites, bool primeiro,
                   std::atomic<FaseConexao>& fase) {
    boost::system::error_code ec;
    // Between requests a connection may stay idle only so long; the header limit counts from the first
    // byte of the next request (and, for the first request, from the connection itself).
    if (!primeiro && entrada.size() == 0) {
        comPrazo(canal, limites.ocioso,
                 [&] { entrada.commit(fluxo.read_some(entrada.prepare(limiteTamanhoCabecalho), ec)); });
        if (ec) return false;
    }
    Leitor leitor;
    leitor.header_limit(limiteTamanhoCabecalho);
    comPrazo(canal, limites.cabecalho, [&] { http::read_header(fluxo, entrada, leitor, ec); });
    if (ec) {
        if (fluxo.falha()) return false;
        const bool grande = ec == http::error::header_limit;
        avisosDeConexao().logar("servidor local: pedido recusado: %s", ec.message());
        const auto r = grande ? respostaDeTexto(431, "431 Request Header Fields Too Large")
                              : respostaDeTexto(400, "400 Bad Request");
        comPrazo(canal, limites.resposta, [&] { escrever(fluxo, r, 11, false, false); });
        return false;
    }
    const auto& m = leitor.get();
    const auto pedido = pedidoDe(m);
    if (!pedido) {
        avisosDeConexao().logar("servidor local: pedido recusado: alvo ou Host inválido");
        comPrazo(canal, limites.resposta, [&] {
            escrever(fluxo, respostaDeTexto(400, "400 Bad Request"), m.version(), false, false);
        });
        return false;
    }
    // A connection dropped to make room while its header arrived is not served.
    auto esperado = FaseConexao::aguardando;
    if (!fase.compare_exchange_strong(esperado, FaseConexao::atendendo)) return false;
    RespostaHTTP resposta;
    bool falhou = false;
    try {
        manipulador(*pedido, resposta);
    } catch (const std::exception& e) {
        avisosDeConexao().logar("servidor local: falha ao atender %s %s: %s", pedido->metodo, pedido->caminho,
                                e.what());
        resposta = respostaDeTexto(500, "500 Internal Server Error");
        falhou = true;
    }
    // A body left unread would be taken for the next request: such a connection ends here.
    const bool manter = !falhou && m.keep_alive() && leitor.is_done();
    bool escrita = false;
    comPrazo(canal, limites.resposta, [&] {
        escrita = escrever(fluxo, resposta, m.version(), manter, m.method() == http::verb::head);
    });
    fase = FaseConexao::aguardando;
    return escrita && manter;
}

}  // namespace

void atenderConexaoHTTP(plataforma::CanalHTTP& canal, const ManipuladorHTTP& manipulador,
                        const LimitesHTTP& limites, std::atomic<FaseConexao>* fase) {
    std::atomic<FaseConexao> propria = FaseConexao::aguardando;
    FluxoCanal fluxo(canal);
    boost::beast::flat_buffer entrada;
    try {
        for (bool primeiro = true;
             atenderPedido(canal, fluxo, entrada, manipulador, limites, primeiro, fase ? *fase : propria);
             primeiro = false) {
        }
    } catch (const std::exception& e) {
        // Out of memory while parsing or writing: the connection ends, the process goes on.
        avisosDeConexao().logar("servidor local: conexão encerrada: %s", e.what());
    }
}

}  // namespace rede
