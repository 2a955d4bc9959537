// The Conexao façade: its I/O thread, the waits of its callers, and the WebSocket layer on Beast over
// the stream the dialler opens. Every operation runs on the connection's I/O thread, so the state below
// is touched by that thread alone; callers wait for results under their context.
#include "rede/websocket.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "hub/url.hpp"
#include "nucleo/formatacao.hpp"
#include "rede/discador.hpp"
#include "rede/escolha_proxy.hpp"
#include "rede/falhas_conexao.hpp"
#include "rede/fila_escrita.hpp"
#include "rede/fluxo_websocket.hpp"

namespace rede {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using nucleo::Erro;
using nucleo::Status;

// The reason given when this side ends the connection itself, by a finished close or by the
// destructor.
Erro erroEncerrada() {
    return Erro("a conexão com o servidor foi encerrada");
}

}  // namespace

// Methods whose names end in Aqui, and the handlers they start, run on the I/O thread and so need
// no lock. Other threads reach them through aguardar or a post to io.
struct Conexao::Impl {
    template <class T>
    using Pronto = std::move_only_function<void(T)>;

    explicit Impl(const TemposConexao& t) : tempos(t), linha([this] { io.run(); }) {}

    // The drop is posted because the state belongs to the I/O thread. It makes pending operations
    // end, and releasing trabalho then lets io.run() return; without that the join would wait
    // forever. The join comes before any member is destroyed, so no handler outlives what it uses.
    ~Impl() {
        asio::post(io, [this] {
            derrubarAqui(erroEncerrada());
            trabalho.reset();
        });
        linha.join();
    }

    // Starts an operation on the I/O thread and waits for its result; a cancelled context drops the
    // connection, which makes the operation fail at once.
    template <class T, class Inicio>
    T aguardar(const nucleo::Contexto& ctx, Inicio inicio) {
        // Shared by the waiting caller and the completion handler, so neither depends on the
        // other's lifetime. The wait has no limit of its own: each operation must call its Pronto
        // on every path, and aguardar must not be called on the I/O thread, which would then wait
        // for itself.
        struct Espera {
            std::mutex m;
            std::condition_variable cv;
            std::optional<T> r;
        };
        auto e = std::make_shared<Espera>();
        asio::post(io, [e, inicio = std::move(inicio)]() mutable {
            inicio(Pronto<T>([e](T r) {
                std::lock_guard<std::mutex> g(e->m);
                e->r = std::move(r);
                e->cv.notify_all();
            }));
        });
        // Subscribed after the operation is posted, so the drop queues behind its start. abrirAqui
        // does not look at queda: a drop that ran first would turn the one made by its deadline
        // into a no-op. The callback only posts, as it may run on another thread.
        const auto inscricao = ctx.aoCancelar([this, &ctx] {
            asio::post(io, [this, motivo = nucleo::erroF("conexão interrompida: %w", *ctx.erro())] {
                derrubarAqui(motivo);
            });
        });
        std::unique_lock<std::mutex> g(e->m);
        e->cv.wait(g, [&] { return e->r.has_value(); });
        return std::move(*e->r);
    }

    // Why an operation failed: the reason the connection was dropped, when it was, comes first.
    Erro erroDaConexao(std::string_view oQue, const error_code& ec) {
        if (queda) return *queda;
        return erroNaConexao(oQue, ec);
    }

    // The first reason wins and later calls do nothing, so a close from the server is not
    // overwritten by the errors that follow it.
    void derrubarAqui(Erro motivo) {
        if (queda) return;
        // Set before anything is torn down, so the operations that fail because of the drop find
        // their reason in erroDaConexao.
        queda = std::move(motivo);
        discador.derrubar();
        prazoAbertura.cancel();
        fila.derrubada();
    }

    // The stream (name lookup, TCP, the proxy's tunnel, TLS), then the WebSocket handshake, all within
    // the opening limit.
    void abrirAqui(hub::URL u, std::optional<Proxy> proxy, Pronto<Status> pronto) {
        prazoAbertura.expires_after(tempos.abertura);
        // Cancelling the timer also runs this handler, with an error; only a real expiry comes
        // without one.
        prazoAbertura.async_wait([this](error_code ec) {
            if (!ec) derrubarAqui(discador.esgotado(tempos.abertura));
        });
        // u is copied into the handler because the handshake starts only after this call has
        // returned.
        discador.abrir(u, std::move(proxy), [this, u, pronto = std::move(pronto)](Status s) mutable {
            if (!s) return terminarAbertura(std::move(s), std::move(pronto));
            apertoDeMaos(u, [this, pronto = std::move(pronto)](Status h) mutable {
                terminarAbertura(std::move(h), std::move(pronto));
            });
        });
    }

    // An opening that failed after the connection was dropped (out of time, or cancelled) fails with the
    // reason of the drop.
    void terminarAbertura(Status s, Pronto<Status> pronto) {
        // Left running, the timer would drop a healthy connection once the opening limit passed.
        prazoAbertura.cancel();
        if (!s && queda) s = nucleo::falha(*queda);
        pronto(std::move(s));
    }

    void apertoDeMaos(const hub::URL& u, Pronto<Status> terminar) {
        // The WebSocket layer sits on the transport that discador owns, so it can be built only
        // after the dialler reports success.
        ws = std::make_unique<websocket::stream<FluxoWebSocket>>(discador.transporte(), eco);
        ws->read_message_max(0);  // the limit is counted per message below, to close with its own reason
        // Each message goes out as a single frame, however large it is.
        ws->auto_fragment(false);
        ws->write_buffer_bytes(64 * 1024);  // a capture answer is masked and sent in a few large pieces
        ws->text(true);
        ws->control_callback(
            [this](websocket::frame_type tipo, beast::string_view carga) { aoReceberControle(tipo, carga); });
        // An empty path with the query "x=1" gives "/?x=1"; a query that is present but empty
        // keeps its mark, as in "/agente?".
        const std::string alvo =
            (u.caminho.empty() ? "/" : u.caminho) + (u.temConsulta ? "?" + u.consulta : "");
        ws->async_handshake(
            resposta, u.hospedeiro, alvo, [this, terminar = std::move(terminar)](error_code ec) mutable {
                if (!ec) return terminar({});
                // A refusal by status is reported with its number, unless the connection was
                // already dropped: then the reason of the drop matters more.
                if (ec == websocket::error::upgrade_declined && !queda)
                    return terminar(
                        nucleo::falha(nucleo::erroF("o servidor respondeu HTTP %d ao pedido de conexão "
                                                    "WebSocket (esperado: status code 101)",
                                                    resposta.result_int())));
                terminar(nucleo::falha(erroDaConexao("handshake WebSocket", ec)));
            });
    }

    // Beast calls this from inside a read, so pongs and closes are noticed only while one is
    // running.
    void aoReceberControle(websocket::frame_type tipo, beast::string_view carga) {
        if (tipo == websocket::frame_type::pong) return fila.pongRecebido({carga.data(), carga.size()});
        const auto& r = ws->reason();
        // A close without a status leaves eco untouched, as there is nothing to repeat.
        if (tipo != websocket::frame_type::close || r.code == websocket::close_code::none) return;
        eco.pendente = true;
        // The body of a close frame starts with the status as two bytes, high one first: 1000 is
        // 0x03E8 and becomes 0x03, 0xE8. The reason follows them.
        eco.carga = {static_cast<char>(r.code >> 8), static_cast<char>(r.code & 0xff)};
        eco.carga.append(r.reason.data(), r.reason.size());
    }

    // One read at a time: a second one would share and clear the same entrada.
    void lerAqui(Pronto<nucleo::Resultado<hub::Mensagem>> pronto) {
        if (queda) return pronto(nucleo::falha(*queda));
        entrada.clear();
        lerPedaco(std::move(pronto));
    }

    // Reads one piece and calls itself until the message is complete. The one byte asked beyond
    // limiteLeitura tells a message of exactly 32768 bytes, which passes, from a longer one, which
    // reaches 32769 and is refused. It also keeps the size asked for above zero, which Beast would
    // take as leave to choose its own.
    void lerPedaco(Pronto<nucleo::Resultado<hub::Mensagem>> pronto) {
        ws->async_read_some(
            entrada, limiteLeitura + 1 - entrada.size(),
            [this, pronto = std::move(pronto)](error_code ec, std::size_t) mutable {
                if (ec) return pronto(nucleo::falha(erroDaLeitura(ec)));
                if (entrada.size() > limiteLeitura) {
                    return fecharPorFalha(
                        1009, nucleo::formatar("read limited at %d bytes", limiteLeitura + 1),
                        nucleo::erroF("mensagem do servidor maior que %d bytes", limiteLeitura),
                        std::move(pronto));
                }
                if (!ws->is_message_done()) return lerPedaco(std::move(pronto));
                auto m = hub::decodificar(
                    std::string_view(static_cast<const char*>(entrada.data().data()), entrada.size()));
                if (!m) return fecharPorFalha(1007, "failed to unmarshal JSON", m.error(), std::move(pronto));
                pronto(std::move(m));
            });
    }

    // Only a close frame from the server, on a connection not yet dropped, yields
    // FechamentoRecebido. A frame without a status is reported as 1005, the code the protocol
    // reserves for that case.
    Erro erroDaLeitura(const error_code& ec) {
        if (ec != websocket::error::closed || queda) return erroDaConexao("leitura", ec);
        const auto& r = ws->reason();
        FechamentoRecebido f{r.code == websocket::close_code::none ? std::uint16_t{1005} : r.code,
                             std::string(r.reason.data(), r.reason.size())};
        std::string texto =
            nucleo::formatar("o servidor fechou a conexão: status %d, motivo %q", f.status, f.motivo);
        // Later operations then fail with this same close as their reason.
        derrubarAqui(Erro::comCarga(std::move(texto), std::move(f)));
        return *queda;
    }

    // A message the agent cannot take ends the connection with a close of its own.
    void fecharPorFalha(std::uint16_t status, std::string motivo, Erro erro,
                        Pronto<nucleo::Resultado<hub::Mensagem>> pronto) {
        // The outcome of the close is ignored, so the read reports what was wrong with the message
        // even when a close was already under way.
        fecharAqui(status, std::move(motivo),
                   [erro, pronto = std::move(pronto)](Status) mutable { pronto(nucleo::falha(erro)); });
    }

    // Only the first close goes out; a later one fails at once. The connection ends up dropped
    // whether the server answers or not.
    void fecharAqui(std::uint16_t status, std::string motivo, Pronto<Status> pronto) {
        if (queda || fechando) return pronto(nucleo::falha(queda ? *queda : erroEncerrada()));
        fechando = true;
        // Owned by the close handler, which keeps the timer alive until the close ends. Its expiry
        // drops the connection, and that makes async_close fail.
        auto prazo = std::make_shared<asio::steady_timer>(io, tempos.escrita);
        prazo->async_wait([this](error_code ec) {
            if (!ec) derrubarAqui(tempoEsgotado("o servidor não respondeu ao fechamento da conexão"));
        });
        ws->async_close(websocket::close_reason(static_cast<websocket::close_code>(status), motivo),
                        [this, prazo, pronto = std::move(pronto)](error_code ec) mutable {
                            prazo->cancel();
                            Status s;
                            // Worked out before the drop below, which would otherwise replace the
                            // real error with erroEncerrada.
                            if (ec && ec != websocket::error::closed)
                                s = nucleo::falha(erroDaConexao("fechamento", ec));
                            derrubarAqui(erroEncerrada());
                            pronto(std::move(s));
                        });
    }

    // Puts one write of the queue on the wire.
    void enviar(const Escrita& w, FilaEscrita::FimEnvio fim) {
        if (w.ePing)
            return ws->async_ping(websocket::ping_data(w.texto.c_str()),
                                  [fim = std::move(fim)](error_code ec) mutable { fim(ec); });
        // The buffer points into w.texto without a copy, so the queue must keep w alive until fim
        // is called.
        ws->async_write(asio::buffer(w.texto),
                        [fim = std::move(fim)](error_code ec, std::size_t) mutable { fim(ec); });
    }

    TemposConexao tempos;
    asio::io_context io{1};
    // Keeps io.run() from returning while no operation is pending between calls.
    asio::executor_work_guard<asio::io_context::executor_type> trabalho{io.get_executor()};
    std::optional<Erro> queda;  // why the connection was dropped; it stays dropped
    Discador discador{io};
    // Takes queda and tempos, so it is declared after both.
    FilaEscrita fila{io, tempos, queda,
                     [this](const Escrita& w, FilaEscrita::FimEnvio f) { enviar(w, std::move(f)); },
                     [this](Erro motivo) { derrubarAqui(std::move(motivo)); }};
    asio::steady_timer prazoAbertura{io};
    EcoFechamento eco;
    std::unique_ptr<websocket::stream<FluxoWebSocket>> ws;
    websocket::response_type resposta;
    beast::flat_buffer entrada;
    bool fechando = false;
    // Declared last because the thread starts in the constructor and uses the members above, which
    // must exist by then.
    std::thread linha;
};

Conexao::Conexao(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying impl_ needs the complete Impl.
Conexao::~Conexao() = default;

nucleo::Resultado<std::shared_ptr<Conexao>> Conexao::discar(const nucleo::Contexto& ctx,
                                                            const std::string& url,
                                                            const OpcoesConexao& opcoes) {
    auto u = hub::analisarURL(url);
    if (!u) return nucleo::falha(u.error());
    if (u->esquema != "ws" && u->esquema != "wss")
        return nucleo::falha(
            nucleo::erroF("endereço %q não é ws:// nem wss://", hub::urlSemCredenciais(url)));
    auto proxy = proxyPara(*u, opcoes.proxy);
    if (!proxy) return nucleo::falha(proxy.error());
    // The raw pointer stays valid because aguardar returns only once the opening has ended. After
    // a failure, impl goes out of scope and its destructor stops the thread.
    auto impl = std::make_unique<Impl>(opcoes.tempos);
    Impl* i = impl.get();
    auto aberta = i->aguardar<Status>(
        ctx, [i, u = std::move(*u), p = std::move(*proxy)](Impl::Pronto<Status> pronto) mutable {
            i->abrirAqui(std::move(u), std::move(p), std::move(pronto));
        });
    if (!aberta) return nucleo::falha(aberta.error());
    return std::shared_ptr<Conexao>(new Conexao(std::move(impl)));
}

nucleo::Resultado<hub::Mensagem> Conexao::ler(const nucleo::Contexto& ctx) {
    Impl* i = impl_.get();
    return i->aguardar<nucleo::Resultado<hub::Mensagem>>(
        ctx, [i](Impl::Pronto<nucleo::Resultado<hub::Mensagem>> p) { i->lerAqui(std::move(p)); });
}

nucleo::Status Conexao::escrever(const nucleo::Contexto& ctx, const hub::Mensagem& m) {
    // Taken before encoding and queueing, so time spent behind other writes counts against the
    // limit.
    const auto limite = nucleo::Contexto::Relogio::now() + impl_->tempos.escrita;
    auto texto = hub::codificar(m);
    if (!texto) return nucleo::falha(texto.error());
    Impl* i = impl_.get();
    return i->aguardar<Status>(ctx, [i, limite, t = std::move(*texto)](Impl::Pronto<Status> p) mutable {
        i->fila.enfileirar(std::move(t), false, limite, std::move(p));
    });
}

nucleo::Status Conexao::ping(const nucleo::Contexto& ctx) {
    const auto limite = nucleo::Contexto::Relogio::now() + impl_->tempos.prazoPong;
    Impl* i = impl_.get();
    // The flag true marks the entry as a ping, which enviar sends with async_ping.
    return i->aguardar<Status>(
        ctx, [i, limite](Impl::Pronto<Status> p) { i->fila.enfileirar({}, true, limite, std::move(p)); });
}

nucleo::Status Conexao::fechar(const nucleo::Contexto& ctx, std::uint16_t status, const std::string& motivo) {
    Impl* i = impl_.get();
    return i->aguardar<Status>(
        ctx, [i, status, motivo](Impl::Pronto<Status> p) { i->fecharAqui(status, motivo, std::move(p)); });
}

// Returns without waiting for the drop. The pointer stays valid in the handler because ~Impl
// queues its own work behind it and joins the thread.
void Conexao::derrubar() {
    Impl* i = impl_.get();
    boost::asio::post(i->io, [i] { i->derrubarAqui(Erro("conexão encerrada pelo agente")); });
}

const TemposConexao& Conexao::tempos() const {
    return impl_->tempos;
}

}  // namespace rede
