// The WebSocket client on Beast. Every operation runs on the connection's I/O thread, so the state
// below is touched by that thread alone; callers wait for results under their context.
#include "rede/websocket.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "hub/url.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"
#include "plataforma/tls.hpp"
#include "rede/escolha_proxy.hpp"
#include "rede/tunel_proxy.hpp"

namespace rede {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;
using nucleo::Erro;
using nucleo::Status;

// Beast answers a close frame from the server with the status alone. The closing handshake owes the
// server its reason too, so the stream below rewrites that one frame, keeping Beast's mask.
struct EcoFechamento {
    bool pendente = false;
    std::string carga;                 // status in network order, then the reason
    std::vector<std::uint8_t> quadro;  // the frame written in place of Beast's
};

// Beast's view of a Transporte.
class Fluxo {
  public:
    using executor_type = asio::any_io_executor;

    Fluxo(plataforma::Transporte& t, EcoFechamento& eco) : t_(&t), eco_(&eco) {}

    executor_type get_executor() const noexcept { return t_->executor(); }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& b, Token&& token) {
        return asio::async_initiate<Token, void(error_code, std::size_t)>(
            [t = t_](auto h, asio::mutable_buffer destino) {
                t->lerAlgum(destino, plataforma::ManipuladorES(std::move(h)));
            },
            token, beast::buffers_front(b));
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& b, Token&& token) {
        plataforma::PedacosEscrita pedacos{};
        std::size_t n = 0;
        for (auto it = asio::buffer_sequence_begin(b);
             it != asio::buffer_sequence_end(b) && n < pedacos.size(); ++it) {
            const asio::const_buffer pedaco(*it);
            if (pedaco.size() != 0) pedacos[n++] = pedaco;
        }
        return asio::async_initiate<Token, void(error_code, std::size_t)>(
            [this](auto h, plataforma::PedacosEscrita p) {
                escrever(p, plataforma::ManipuladorES(std::move(h)));
            },
            token, pedacos);
    }

    void derrubar() { t_->derrubar(); }

  private:
    void escrever(const plataforma::PedacosEscrita& p, plataforma::ManipuladorES h) {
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

    // Writes the whole replacement frame, then reports Beast's eight bytes as written.
    void escreverEco(std::size_t feito, plataforma::ManipuladorES h) {
        t_->escreverAlgum({asio::buffer(eco_->quadro) + feito},
                          [this, feito, h = std::move(h)](error_code ec, std::size_t n) mutable {
                              if (ec) return std::move(h)(ec, std::size_t{0});
                              if (feito + n == eco_->quadro.size()) return std::move(h)(ec, std::size_t{8});
                              escreverEco(feito + n, std::move(h));
                          });
    }

    plataforma::Transporte* t_;
    EcoFechamento* eco_;
};

// The end of a WebSocket connection closes the socket at once.
template <class Manipulador>
void async_teardown(beast::role_type, Fluxo& f, Manipulador&& h) {
    f.derrubar();
    asio::post(f.get_executor(), beast::bind_front_handler(std::forward<Manipulador>(h), error_code{}));
}

void beast_close_socket(Fluxo& f) {
    f.derrubar();
}

Erro erroEncerrada() {
    return Erro("a conexão com o servidor foi encerrada");
}

Erro tempoEsgotado(std::string texto) {
    return Erro::comCarga(std::move(texto), plataforma::FalhaRede::tempoEsgotado);
}

// A message or a ping waiting for its turn on the wire; its timer counts from the caller's call.
struct Escrita {
    explicit Escrita(asio::io_context& io) : prazo(io) {}

    void concluir(Status s) {
        prazo.cancel();
        if (!pronto) return;
        auto p = std::move(pronto);
        pronto = nullptr;
        p(std::move(s));
    }

    std::string texto;  // the message, or the ping's payload
    bool ePing = false;
    asio::steady_timer prazo;
    std::move_only_function<void(Status)> pronto;
};

}  // namespace

struct Conexao::Impl {
    template <class T>
    using Pronto = std::move_only_function<void(T)>;

    explicit Impl(const TemposConexao& t) : tempos(t), linha([this] { io.run(); }) {}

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
        return plataforma::erroDeRede(nucleo::formatar("%s na conexão com o servidor", oQue), ec);
    }

    void derrubarAqui(Erro motivo) {
        if (queda) return;
        queda = std::move(motivo);
        error_code ignorado;
        resolvedor.cancel();
        soquete.close(ignorado);
        prazoAbertura.cancel();
        if (transporte) transporte->derrubar();
        if (pongEsperado) std::exchange(pongEsperado, nullptr)->concluir(nucleo::falha(*queda));
        proxima();
    }

    // Name lookup, TCP (to the proxy, then its tunnel, when there is one), TLS for wss, then the
    // WebSocket handshake, all within the opening limit.
    void abrirAqui(hub::URL u, std::optional<Proxy> proxy, Pronto<Status> pronto) {
        struct Abertura {
            hub::URL url;
            std::optional<Proxy> proxy;
            Pronto<Status> pronto;
        };
        auto a = std::make_shared<Abertura>(Abertura{std::move(u), std::move(proxy), std::move(pronto)});
        const auto terminar = [this, a](Status s) {
            prazoAbertura.cancel();
            if (!s && esgotouAbertura) s = nucleo::falha(*queda);
            a->pronto(std::move(s));
        };
        prazoAbertura.expires_after(tempos.abertura);
        prazoAbertura.async_wait([this, a](error_code ec) {
            if (ec) return;
            esgotouAbertura = true;
            const std::string duracao = nucleo::textoDuracao(tempos.abertura);
            Erro esgotado = tempoEsgotado(nucleo::formatar("tempo esgotado ao abrir a conexão com %s (%s)",
                                                           hub::urlSemCredenciais(a->url.texto()), duracao));
            if (aEsperaDoProxy)
                esgotado = erroDeProxy(
                    *a->proxy, FalhaProxy::Tipo::semResposta, 0,
                    nucleo::formatar("o proxy %s não respondeu em %s", a->proxy->mostrado, duracao),
                    esgotado);
            derrubarAqui(std::move(esgotado));
        });
        const bool tls = a->url.esquema == "wss";
        const std::string porta = a->url.porta().empty() ? (tls ? "443" : "80") : a->url.porta();
        const std::string destino = destinoDoTunel(a->url.nome(), porta);
        // Failures before the tunnel is open are the proxy's: the server itself was never reached.
        const auto falhaAte = [this, a](std::string oQue, const error_code& ec) {
            Erro e = erroDaConexao(oQue, ec);
            if (!a->proxy || queda) return e;
            return erroDeProxy(*a->proxy, FalhaProxy::Tipo::semResposta, 0,
                               nucleo::formatar("o proxy %s não respondeu", a->proxy->mostrado), e);
        };
        aEsperaDoProxy = a->proxy.has_value();
        resolvedor.async_resolve(
            a->proxy ? a->proxy->nome : a->url.nome(), a->proxy ? a->proxy->porta : porta,
            [this, a, tls, destino, terminar, falhaAte](error_code ec, auto destinos) {
                if (ec)
                    return terminar(nucleo::falha(falhaAte(
                        a->proxy
                            ? nucleo::formatar("não foi possível encontrar o proxy %s", a->proxy->mostrado)
                            : nucleo::formatar("não foi possível encontrar o servidor %q", a->url.nome()),
                        ec)));
                asio::async_connect(
                    soquete, destinos,
                    [this, a, tls, destino, terminar, falhaAte](error_code ec2, const tcp::endpoint&) {
                        if (ec2)
                            return terminar(nucleo::falha(falhaAte(
                                a->proxy
                                    ? nucleo::formatar("não foi possível conectar no proxy %s",
                                                       a->proxy->mostrado)
                                    : nucleo::formatar("não foi possível conectar em %s", a->url.hospedeiro),
                                ec2)));
                        soquete.set_option(tcp::no_delay(true), ec2);
                        if (!a->proxy) return iniciarTransporte(a->url, tls, terminar);
                        abrirTunel(soquete, *a->proxy, destino, [this, a, tls, terminar](Status s) {
                            aEsperaDoProxy = false;
                            if (!s) return terminar(queda ? nucleo::falha(*queda) : std::move(s));
                            iniciarTransporte(a->url, tls, terminar);
                        });
                    });
            });
    }

    void iniciarTransporte(const hub::URL& u, bool tls, std::function<void(Status)> terminar) {
        transporte = tls ? plataforma::criarTLS(std::move(soquete), u.nome())
                         : plataforma::criarTCP(std::move(soquete));
        transporte->iniciar([this, u, terminar](Status s) {
            if (!s) return terminar(queda ? nucleo::falha(*queda) : std::move(s));
            apertoDeMaos(u, terminar);
        });
    }

    void apertoDeMaos(const hub::URL& u, std::function<void(Status)> terminar) {
        ws = std::make_unique<websocket::stream<Fluxo>>(*transporte, eco);
        ws->read_message_max(0);  // the limit is counted per message below, to close with its own reason
        ws->auto_fragment(false);
        ws->write_buffer_bytes(64 * 1024);  // a capture answer is masked and sent in a few large pieces
        ws->text(true);
        ws->control_callback(
            [this](websocket::frame_type tipo, beast::string_view carga) { aoReceberControle(tipo, carga); });
        const std::string alvo =
            (u.caminho.empty() ? "/" : u.caminho) + (u.temConsulta ? "?" + u.consulta : "");
        ws->async_handshake(resposta, u.hospedeiro, alvo, [this, terminar](error_code ec) {
            if (!ec) return terminar({});
            if (ec == websocket::error::upgrade_declined && !queda)
                return terminar(nucleo::falha(nucleo::erroF(
                    "o servidor respondeu HTTP %d ao pedido de conexão WebSocket (esperado: status code 101)",
                    resposta.result_int())));
            terminar(nucleo::falha(erroDaConexao("handshake WebSocket", ec)));
        });
    }

    void aoReceberControle(websocket::frame_type tipo, beast::string_view carga) {
        if (tipo == websocket::frame_type::pong) {
            if (pongEsperado && carga == pongEsperado->texto)
                std::exchange(pongEsperado, nullptr)->concluir({});
            return;
        }
        const auto& r = ws->reason();
        if (tipo != websocket::frame_type::close || r.code == websocket::close_code::none) return;
        eco.pendente = true;
        eco.carga = {static_cast<char>(r.code >> 8), static_cast<char>(r.code & 0xff)};
        eco.carga.append(r.reason.data(), r.reason.size());
    }

    void lerAqui(Pronto<nucleo::Resultado<hub::Mensagem>> pronto) {
        if (queda) return pronto(nucleo::falha(*queda));
        entrada.clear();
        lerPedaco(std::move(pronto));
    }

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

    Erro erroDaLeitura(const error_code& ec) {
        if (ec != websocket::error::closed || queda) return erroDaConexao("leitura", ec);
        const auto& r = ws->reason();
        FechamentoRecebido f{r.code == websocket::close_code::none ? std::uint16_t{1005} : r.code,
                             std::string(r.reason.data(), r.reason.size())};
        std::string texto =
            nucleo::formatar("o servidor fechou a conexão: status %d, motivo %q", f.status, f.motivo);
        derrubarAqui(Erro::comCarga(std::move(texto), std::move(f)));
        return *queda;
    }

    // A message the agent cannot take ends the connection with a close of its own.
    void fecharPorFalha(std::uint16_t status, std::string motivo, Erro erro,
                        Pronto<nucleo::Resultado<hub::Mensagem>> pronto) {
        fecharAqui(status, std::move(motivo),
                   [erro, pronto = std::move(pronto)](Status) mutable { pronto(nucleo::falha(erro)); });
    }

    void fecharAqui(std::uint16_t status, std::string motivo, Pronto<Status> pronto) {
        if (queda || fechando) return pronto(nucleo::falha(queda ? *queda : erroEncerrada()));
        fechando = true;
        auto prazo = std::make_shared<asio::steady_timer>(io, tempos.escrita);
        prazo->async_wait([this](error_code ec) {
            if (!ec) derrubarAqui(tempoEsgotado("o servidor não respondeu ao fechamento da conexão"));
        });
        ws->async_close(websocket::close_reason(static_cast<websocket::close_code>(status), motivo),
                        [this, prazo, pronto = std::move(pronto)](error_code ec) mutable {
                            prazo->cancel();
                            Status s;
                            if (ec && ec != websocket::error::closed)
                                s = nucleo::falha(erroDaConexao("fechamento", ec));
                            derrubarAqui(erroEncerrada());
                            pronto(std::move(s));
                        });
    }

    void enfileirar(std::string texto, bool ePing, nucleo::Contexto::Relogio::time_point limite,
                    Pronto<Status> pronto) {
        auto w = std::make_shared<Escrita>(io);
        w->texto = ePing ? std::to_string(++pings) : std::move(texto);
        w->ePing = ePing;
        w->pronto = std::move(pronto);
        w->prazo.expires_at(limite);
        w->prazo.async_wait([this, w](error_code ec) {
            if (ec) return;
            auto e = tempoEsgotado(w->ePing ? nucleo::formatar("o servidor não respondeu ao ping em %s",
                                                               nucleo::textoDuracao(tempos.prazoPong))
                                            : nucleo::formatar("a escrita não terminou em %s",
                                                               nucleo::textoDuracao(tempos.escrita)));
            derrubarAqui(e);
            w->concluir(nucleo::falha(e));
        });
        fila.push_back(std::move(w));
        proxima();
    }

    // Starts the next write when none is on the wire.
    void proxima() {
        while (!escrevendo && !fila.empty()) {
            auto w = std::move(fila.front());
            fila.pop_front();
            if (!w->pronto) continue;
            if (queda) {
                w->concluir(nucleo::falha(*queda));
                continue;
            }
            escrevendo = true;
            auto fim = [this, w](error_code ec, std::size_t = 0) {
                escrevendo = false;
                if (ec) {
                    if (pongEsperado == w) pongEsperado = nullptr;
                    w->concluir(nucleo::falha(erroDaConexao("escrita", ec)));
                } else if (!w->ePing) {
                    w->concluir({});
                }
                proxima();
            };
            if (w->ePing) {
                pongEsperado = w;
                ws->async_ping(websocket::ping_data(w->texto.c_str()), fim);
            } else {
                ws->async_write(asio::buffer(w->texto), fim);
            }
        }
    }

    TemposConexao tempos;
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> trabalho{io.get_executor()};
    tcp::resolver resolvedor{io};
    tcp::socket soquete{io};
    asio::steady_timer prazoAbertura{io};
    EcoFechamento eco;
    std::unique_ptr<plataforma::Transporte> transporte;
    std::unique_ptr<websocket::stream<Fluxo>> ws;
    websocket::response_type resposta;
    beast::flat_buffer entrada;
    std::optional<Erro> queda;  // why the connection was dropped; it stays dropped
    bool esgotouAbertura = false;
    bool aEsperaDoProxy = false;  // between dialling a proxy and its tunnel opening
    bool fechando = false;
    std::deque<std::shared_ptr<Escrita>> fila;
    bool escrevendo = false;
    std::shared_ptr<Escrita> pongEsperado;
    std::uint64_t pings = 0;
    std::thread linha;
};

Conexao::Conexao(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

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
    const auto limite = nucleo::Contexto::Relogio::now() + impl_->tempos.escrita;
    auto texto = hub::codificar(m);
    if (!texto) return nucleo::falha(texto.error());
    Impl* i = impl_.get();
    return i->aguardar<Status>(ctx, [i, limite, t = std::move(*texto)](Impl::Pronto<Status> p) mutable {
        i->enfileirar(std::move(t), false, limite, std::move(p));
    });
}

nucleo::Status Conexao::ping(const nucleo::Contexto& ctx) {
    const auto limite = nucleo::Contexto::Relogio::now() + impl_->tempos.prazoPong;
    Impl* i = impl_.get();
    return i->aguardar<Status>(
        ctx, [i, limite](Impl::Pronto<Status> p) { i->enfileirar({}, true, limite, std::move(p)); });
}

nucleo::Status Conexao::fechar(const nucleo::Contexto& ctx, std::uint16_t status, const std::string& motivo) {
    Impl* i = impl_.get();
    return i->aguardar<Status>(
        ctx, [i, status, motivo](Impl::Pronto<Status> p) { i->fecharAqui(status, motivo, std::move(p)); });
}

void Conexao::derrubar() {
    Impl* i = impl_.get();
    boost::asio::post(i->io, [i] { i->derrubarAqui(Erro("conexão encerrada pelo agente")); });
}

const TemposConexao& Conexao::tempos() const {
    return impl_->tempos;
}

}  // namespace rede
