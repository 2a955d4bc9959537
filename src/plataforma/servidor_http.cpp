// The HTTP server's wire side on Beast: requests are parsed and answers written synchronously on each
// connection's own thread, over the platform's channels.
#include "plataforma/servidor_http.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "nucleo/contexto.hpp"
#include "nucleo/log.hpp"
#include "plataforma/canal_http.hpp"
#include "plataforma/fluxo_canal.hpp"

namespace plataforma {
namespace {

namespace http = boost::beast::http;
using Leitor = http::request_parser<http::empty_body>;

// Largest request header accepted.
constexpr std::size_t limiteTamanhoCabecalho = 1 << 20;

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

std::optional<PedidoHTTP> pedidoDe(const http::request<http::empty_body>& m) {
    auto caminho = caminhoDoAlvo(m.target());
    if (!caminho) return std::nullopt;
    PedidoHTTP p{std::string(m.method_string()), std::string(m.target()), std::move(*caminho), {}};
    for (const auto& campo : m)
        p.cabecalhos.emplace_back(campo.name_string(), campo.value());
    return p;
}

// The plain answer to a request that could not be parsed; the connection closes after it.
RespostaHTTP respostaDeErro(int status, const char* texto) {
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, texto};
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

// Reads a request's header; past the limit the channel is dropped, which ends the read.
void lerCabecalho(CanalHTTP& canal, FluxoCanal& fluxo, boost::beast::flat_buffer& entrada, Leitor& leitor,
                  nucleo::Duracao limiteCabecalho, boost::system::error_code& ec) {
    const auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limiteCabecalho);
    const auto vigia = ctx.aoCancelar([&canal] { canal.derrubar(); });
    http::read_header(fluxo, entrada, leitor, ec);
}

}  // namespace

void atenderConexaoHTTP(CanalHTTP& canal, const ManipuladorHTTP& manipulador,
                        nucleo::Duracao limiteCabecalho) {
    FluxoCanal fluxo(canal);
    boost::beast::flat_buffer entrada;
    for (bool primeiro = true;; primeiro = false) {
        boost::system::error_code ec;
        // Between requests a connection may stay idle for any time; the limit counts from the first
        // byte of the next request (and, for the first request, from the connection itself).
        if (!primeiro && entrada.size() == 0) {
            entrada.commit(fluxo.read_some(entrada.prepare(4096), ec));
            if (ec) return;
        }
        Leitor leitor;
        leitor.header_limit(limiteTamanhoCabecalho);
        lerCabecalho(canal, fluxo, entrada, leitor, limiteCabecalho, ec);
        if (ec) {
            if (!fluxo.falha()) {
                const bool grande = ec == http::error::header_limit;
                escrever(fluxo,
                         grande ? respostaDeErro(431, "431 Request Header Fields Too Large")
                                : respostaDeErro(400, "400 Bad Request"),
                         11, false, false);
            }
            return;
        }
        const auto& m = leitor.get();
        const auto pedido = pedidoDe(m);
        if (!pedido) {
            escrever(fluxo, respostaDeErro(400, "400 Bad Request"), m.version(), false, false);
            return;
        }
        RespostaHTTP resposta;
        manipulador(*pedido, resposta);
        // A body left unread would be taken for the next request: such a connection ends here.
        const bool manter = m.keep_alive() && leitor.is_done();
        if (!escrever(fluxo, resposta, m.version(), manter, m.method() == http::verb::head) || !manter)
            return;
    }
}

struct ServidorHTTP::Impl {
    Impl(std::unique_ptr<OuvinteHTTP> o, ManipuladorHTTP m, nucleo::Duracao limite)
        : ouvinte(std::move(o)), manipulador(std::move(m)), limiteCabecalho(limite) {}

    ~Impl() {
        fechar();
        if (aceitacao.joinable()) aceitacao.join();
        // Only the connections' own ends touch the list now, each its element under the lock.
        for (auto& c : conexoes)
            c.linha.join();
    }

    void iniciar() {
        aceitacao = std::thread([this] { aceitarConexoes(); });
    }

    void fechar() {
        std::lock_guard<std::mutex> g(mu);
        if (fechado) return;
        fechado = true;
        ouvinte->fechar();
        for (auto& c : conexoes)
            if (c.canal) c.canal->derrubar();
        mudou.notify_all();
    }

    void aceitarConexoes() {
        for (nucleo::Duracao pausa = std::chrono::milliseconds(5);;) {
            auto canal = ouvinte->aceitar();
            std::unique_lock<std::mutex> g(mu);
            if (fechado) return;
            if (!canal) {
                // Out of descriptors and the like: try again a little later, as long as the server is open.
                nucleo::logar("servidor local: %v", canal.error());
                mudou.wait_for(g, pausa, [this] { return fechado; });
                pausa = std::min<nucleo::Duracao>(pausa * 2, std::chrono::seconds(1));
                continue;
            }
            pausa = std::chrono::milliseconds(5);
            juntarTerminadas();
            Conexao& c = conexoes.emplace_back();
            c.canal = std::move(*canal);
            c.linha = std::thread([this, &c] {
                atenderConexaoHTTP(*c.canal, manipulador, limiteCabecalho);
                std::lock_guard<std::mutex> fim(mu);
                c.canal.reset();
                c.terminou = true;
            });
        }
    }

    // Under the lock.
    void juntarTerminadas() {
        std::erase_if(conexoes, [](Conexao& c) {
            if (!c.terminou) return false;
            c.linha.join();
            return true;
        });
    }

    struct Conexao {
        std::unique_ptr<CanalHTTP> canal;  // reset by the connection's thread when it ends
        std::thread linha;
        bool terminou = false;
    };

    const std::unique_ptr<OuvinteHTTP> ouvinte;
    const ManipuladorHTTP manipulador;
    const nucleo::Duracao limiteCabecalho;
    std::mutex mu;
    std::condition_variable mudou;
    bool fechado = false;
    std::list<Conexao> conexoes;
    std::thread aceitacao;
};

ServidorHTTP::ServidorHTTP(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ServidorHTTP::~ServidorHTTP() = default;

nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::servir(
    nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> ouvinte, ManipuladorHTTP manipulador,
    nucleo::Duracao limiteCabecalho) {
    if (!ouvinte) return nucleo::falha(ouvinte.error());
    auto impl = std::make_unique<Impl>(std::move(*ouvinte), std::move(manipulador), limiteCabecalho);
    impl->iniciar();
    return std::unique_ptr<ServidorHTTP>(new ServidorHTTP(std::move(impl)));
}

nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::ouvirTCPLocal(
    ManipuladorHTTP manipulador, nucleo::Duracao limiteCabecalho) {
    return servir(abrirOuvinteTCPLocal(), std::move(manipulador), limiteCabecalho);
}

nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::ouvirCanalLocal(
    ManipuladorHTTP manipulador, nucleo::Duracao limiteCabecalho) {
    return servir(abrirOuvinteCanalLocal(), std::move(manipulador), limiteCabecalho);
}

std::string ServidorHTTP::endereco() const {
    return impl_->ouvinte->endereco();
}

void ServidorHTTP::fechar() {
    impl_->fechar();
}

}  // namespace plataforma
