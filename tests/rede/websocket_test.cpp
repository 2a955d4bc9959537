/*
 * Exercises the WebSocket client `rede::Conexao` against an in-process `ServidorWS`. Tests that
 * need a live session pass a lambda that plays the server side while the test body drives the
 * client, and a promise usually carries what the server saw back to the test. The promise is
 * declared before the server, so it outlives the handler that refers to it. Handlers often end in
 * `ss.ler()`, which keeps the session open until the client sends something or goes away, after
 * which `fechamentoRecebido` tells whether a close frame arrived. Expected failures are checked by
 * error type, close status or message text.
 */
#include "rede/websocket.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "hub/mensagem.hpp"
#include "plataforma/rede.hpp"
#include "servidor_ws.hpp"

namespace {

using namespace std::chrono_literals;
using nucleo::Contexto;
using plataforma::FalhaRede;
using rede::Conexao;
using rede::FechamentoRecebido;
using teste::Fechamento;
using teste::ServidorWS;
using teste::SessaoServidor;

// Short enough for the timeout tests to finish quickly. Tests that need one limit to expire before
// the others copy this and lower that field.
rede::TemposConexao temposCurtos() {
    return {.abertura = 2s, .escrita = 2s, .intervaloPing = 100ms, .prazoPong = 300ms};
}

// Returns null after recording a non-fatal failure, since a gtest ASSERT cannot be used in a
// function that returns a value. Callers therefore check the pointer with ASSERT_TRUE before using
// it.
std::shared_ptr<rede::Conexao> discar(const std::string& url, rede::TemposConexao t = temposCurtos()) {
    auto c = rede::Conexao::discar(Contexto::fundo(), url, {.tempos = t});
    EXPECT_TRUE(c) << (c ? "" : c.error().mensagem());
    return c ? *c : nullptr;
}

// Null when the error carries no `FalhaRede`, so callers check the pointer before dereferencing
// it.
const FalhaRede* tipo(const nucleo::Erro& e) {
    return e.procurar<FalhaRede>();
}

TEST(Conexao, HandshakeSemCabecalhosProprios) {
    std::promise<std::pair<std::string, std::map<std::string, std::string>>> visto;
    ServidorWS s([&](SessaoServidor& ss) {
        visto.set_value({ss.alvo, ss.cabecalhos});
        ss.ler();
    });
    auto c = discar(s.url("/biometria/agente?posto=1"));
    ASSERT_TRUE(c);
    auto [alvo, cabecalhos] = visto.get_future().get();
    EXPECT_EQ(alvo, "/biometria/agente?posto=1");
    // The map iterates in key order, so the list can be compared directly with a sorted one.
    // Comparing the whole list makes any additional header fail the test.
    std::vector<std::string> nomes;
    for (const auto& [nome, valor] : cabecalhos)
        nomes.push_back(nome);
    EXPECT_EQ(nomes, (std::vector<std::string>{"connection", "host", "sec-websocket-key",
                                               "sec-websocket-version", "upgrade"}));
    EXPECT_EQ(cabecalhos["host"], s.url("").substr(5));
}

TEST(Conexao, MensagensNosDoisSentidos) {
    std::promise<std::string> recebida;
    ServidorWS s([&](SessaoServidor& ss) {
        recebida.set_value(ss.ler().value_or("<nada>"));
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
        // The unknown field "extra" must be ignored: the message decoded below equals one holding
        // only the type and the code.
        ss.enviar(R"({"tipo":"codigo","codigo":"123456","extra":1})", true);
        ss.ler();
    });
    auto c = discar(s.url());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->escrever(Contexto::fundo(), {.Tipo = hub::TipoMensagem::ola, .Token = "tk"}));
    // The written text ends in a newline and leaves out the fields that were not set.
    EXPECT_EQ(recebida.get_future().get(), "{\"tipo\":\"ola\",\"token\":\"tk\"}\n");
    auto m1 = c->ler(Contexto::fundo());
    ASSERT_TRUE(m1);
    EXPECT_EQ(*m1, (hub::Mensagem{.Tipo = hub::TipoMensagem::capturar, .PedidoID = "p1"}));
    auto m2 = c->ler(Contexto::fundo());
    ASSERT_TRUE(m2);
    EXPECT_EQ(*m2, (hub::Mensagem{.Tipo = hub::TipoMensagem::codigo, .Codigo = "123456"}));
}

// A message of exactly `tamanho` bytes that is valid JSON.
std::string mensagemDeTamanho(std::size_t tamanho) {
    std::string m = R"({"tipo":"capturar","pedido_id":""})";
    // Inserts the padding before the closing quote and brace, so it lands inside the `pedido_id`
    // value. The bare template has 34 bytes, so 32768 gives an id of 32734 characters. A `tamanho`
    // below 34 would wrap the unsigned subtraction.
    m.insert(m.size() - 2, std::string(tamanho - m.size(), 'x'));
    return m;
}

TEST(Conexao, LimiteDeLeitura) {
    struct Caso {
        std::size_t tamanho;
        bool aceita;
    };
    // The first two sizes sit on either side of the boundary: 32768 bytes is the largest message
    // accepted, and one byte more is refused. The third, 1 MiB, is far beyond it.
    for (const Caso c : {Caso{32768, true}, Caso{32769, false}, Caso{1 << 20, false}}) {
        std::promise<std::optional<Fechamento>> fechamento;
        ServidorWS s([&](SessaoServidor& ss) {
            ss.enviar(mensagemDeTamanho(c.tamanho));
            ss.ler();
            fechamento.set_value(ss.fechamentoRecebido);
        });
        auto conexao = discar(s.url());
        ASSERT_TRUE(conexao);
        auto m = conexao->ler(Contexto::fundo());
        EXPECT_EQ(m.has_value(), c.aceita) << c.tamanho << (m ? "" : m.error().mensagem());
        if (c.aceita) {
            EXPECT_EQ(m->PedidoID.size(), c.tamanho - 34);
            conexao->derrubar();
            // `derrubar` drops the connection without a close frame, so the server records none.
            EXPECT_EQ(fechamento.get_future().get(), std::nullopt);
        } else {
            // The reason text names 32769, one more than the largest size accepted.
            EXPECT_EQ(fechamento.get_future().get(), (Fechamento{1009, "read limited at 32769 bytes"}));
            EXPECT_FALSE(conexao->ler(Contexto::fundo())) << "a conexão continua fechada";
        }
    }
}

TEST(Conexao, JSONIlegivelFechaCom1007) {
    // Three ways to be unreadable: a number where a string is expected, valid JSON that is not an
    // object, and text that is not JSON at all.
    for (const char* json : {R"({"tipo":"capturar","pedido_id":123})", "[1,2]", "não é json"}) {
        std::promise<std::optional<Fechamento>> fechamento;
        ServidorWS s([&](SessaoServidor& ss) {
            ss.enviar(json);
            ss.ler();
            fechamento.set_value(ss.fechamentoRecebido);
        });
        auto c = discar(s.url());
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->ler(Contexto::fundo())) << json;
        EXPECT_EQ(fechamento.get_future().get(), (Fechamento{1007, "failed to unmarshal JSON"})) << json;
    }
}

TEST(Conexao, FechamentoDoServidorRespondidoComMesmoStatusEMotivo) {
    const Fechamento casos[] = {{4401, "token recusado"},     {4408, ""},      {4409, "outra instância"},
                                {4000, "qualquer"},           {1000, "tchau"}, {1001, "indo embora"},
                                {1011, std::string(123, 'm')}};
    for (const auto& f : casos) {
        std::promise<std::optional<Fechamento>> resposta;
        ServidorWS s([&](SessaoServidor& ss) { resposta.set_value(ss.fechar(f.status, f.motivo)); });
        auto c = discar(s.url());
        ASSERT_TRUE(c);
        auto m = c->ler(Contexto::fundo());
        ASSERT_FALSE(m);
        const auto* recebido = m.error().procurar<rede::FechamentoRecebido>();
        ASSERT_NE(recebido, nullptr) << f.status;
        EXPECT_EQ(recebido->status, f.status);
        EXPECT_EQ(recebido->motivo, f.motivo);
        EXPECT_NE(m.error().mensagem().find(std::to_string(f.status)), std::string::npos)
            << m.error().mensagem();
        // The client's `ler` has to answer the close by itself; the test sends nothing explicitly.
        EXPECT_EQ(resposta.get_future().get(), f);
    }
}

TEST(Conexao, FechamentoProprioParaDiagnostico) {
    std::promise<std::optional<Fechamento>> fechamento;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        fechamento.set_value(ss.fechamentoRecebido);
    });
    auto c = discar(s.url());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->fechar(Contexto::fundo(), 1000, "diagnostico"));
    EXPECT_EQ(fechamento.get_future().get(), (Fechamento{1000, "diagnostico"}));
    // Once the client has closed the connection, later writes must fail.
    EXPECT_FALSE(c->escrever(Contexto::fundo(), {.Tipo = hub::TipoMensagem::ola}));
}

TEST(Conexao, PingRespondidoEnquantoHaLeitura) {
    ServidorWS s([](SessaoServidor& ss) { ss.ler(); });
    auto c = discar(s.url());
    ASSERT_TRUE(c);
    // The pong is only noticed while someone reads from the connection, so a reader has to be
    // pending in parallel with the pings.
    auto leitura = std::async(std::launch::async, [&] { return c->ler(Contexto::fundo()); });
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c->ping(Contexto::fundo()));
    // Nothing else ends the pending read, and `leitura.get()` would wait for it forever.
    c->derrubar();
    EXPECT_FALSE(leitura.get());
}

TEST(Conexao, ServidorQueNaoRespondePingDerrubaAConexao) {
    std::promise<void> fim;
    auto fimLido = fim.get_future();
    std::promise<std::optional<Fechamento>> visto;
    ServidorWS s([&](SessaoServidor& ss) {
        fimLido.wait();  // reads nothing, so answers no ping
        ss.ler();
        visto.set_value(ss.fechamentoRecebido);
    });
    auto c = discar(s.url());
    ASSERT_TRUE(c);
    const auto inicio = std::chrono::steady_clock::now();
    auto r = c->ping(Contexto::fundo());
    ASSERT_FALSE(r);
    // The ping must wait the full `prazoPong` of 300ms before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 300ms);
    ASSERT_NE(tipo(r.error()), nullptr);
    EXPECT_EQ(*tipo(r.error()), FalhaRede::tempoEsgotado);
    auto leitura = c->ler(Contexto::fundo());
    ASSERT_FALSE(leitura);
    // The connection keeps the error that brought it down, so a later read reports the ping
    // timeout instead of a generic closed-connection error.
    EXPECT_EQ(leitura.error().mensagem(), r.error().mensagem());
    // Released only now, so the server starts reading after the client has already given up.
    fim.set_value();
    EXPECT_EQ(visto.get_future().get(), std::nullopt) << "sem quadro de fechamento";
}

TEST(Conexao, EscritaQueNaoTerminaNoPrazoDerrubaAConexao) {
    std::promise<void> fim;
    auto fimLido = fim.get_future();
    ServidorWS s([&](SessaoServidor&) { fimLido.wait(); });
    auto t = temposCurtos();
    t.escrita = 400ms;
    auto c = discar(s.url(), t);
    ASSERT_TRUE(c);
    // 16 MiB is meant to exceed what the socket buffers hold; as the server never reads, the write
    // stalls until the 400ms limit expires.
    const hub::Mensagem grande{.Tipo = hub::TipoMensagem::captura, .ImagemPNG = std::string(16 << 20, 'A')};
    auto r = c->escrever(Contexto::fundo(), grande);
    ASSERT_FALSE(r);
    ASSERT_NE(tipo(r.error()), nullptr) << r.error().mensagem();
    EXPECT_EQ(*tipo(r.error()), FalhaRede::tempoEsgotado);
    // A write cut off midway leaves an incomplete message on the wire, so the connection cannot be
    // used again.
    EXPECT_FALSE(c->escrever(Contexto::fundo(), {.Tipo = hub::TipoMensagem::ola}));
    fim.set_value();
}

TEST(Conexao, EscritoresConcorrentesMandamMensagensInteiras) {
    constexpr int linhas = 4, porLinha = 50;
    std::promise<std::vector<std::string>> recebidas;
    ServidorWS s([&](SessaoServidor& ss) {
        std::vector<std::string> v;
        while (v.size() < linhas * porLinha) {
            auto m = ss.ler();
            // Leaving early still fulfils the promise, so a lost connection shows up as a wrong
            // count and not as a hang.
            if (!m) break;
            v.push_back(*m);
        }
        recebidas.set_value(v);
    });
    auto c = discar(s.url());
    ASSERT_TRUE(c);
    std::vector<std::thread> ts;
    for (int l = 0; l < linhas; ++l) {
        // `l` is captured by value because the loop changes it while the threads run.
        ts.emplace_back([&, l] {
            for (int i = 0; i < porLinha; ++i) {
                const std::string id = std::to_string(l) + "-" + std::to_string(i);
                // Image sizes grow from 3000 to 7753 characters, so the writers send messages of
                // varying lengths. Interleaved writes would corrupt the JSON decoded below.
                EXPECT_TRUE(c->escrever(Contexto::fundo(), {.Tipo = hub::TipoMensagem::captura,
                                                            .PedidoID = id,
                                                            .ImagemPNG = std::string(3000 + i * 97, 'Q')}));
            }
        });
    }
    for (auto& t : ts)
        t.join();
    auto v = recebidas.get_future().get();
    ASSERT_EQ(v.size(), static_cast<std::size_t>(linhas * porLinha));
    std::set<std::string> ids;
    for (const auto& texto : v) {
        auto m = hub::decodificar(texto);
        ASSERT_TRUE(m);
        ids.insert(m->PedidoID);
    }
    // Ids such as "2-17" are unique per thread and iteration, so 200 distinct ones mean that no
    // message was lost or duplicated.
    EXPECT_EQ(ids.size(), v.size());
}

TEST(Conexao, ContextoCanceladoDerrubaSemFechamento) {
    std::promise<std::optional<Fechamento>> visto;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        visto.set_value(ss.fechamentoRecebido);
    });
    auto c = discar(s.url());
    ASSERT_TRUE(c);
    auto [ctx, cancelar] = Contexto::comCancelamento(Contexto::fundo());
    auto leitura = std::async(std::launch::async, [&, ctx = ctx] { return c->ler(ctx); });
    // Gives the other thread time to block in `ler`, so the cancellation interrupts a read already
    // in progress.
    std::this_thread::sleep_for(50ms);
    cancelar();
    auto r = leitura.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().contem(nucleo::errCancelado())) << r.error().mensagem();
    EXPECT_EQ(visto.get_future().get(), std::nullopt);
}

TEST(Conexao, FalhasAoDiscar) {
    {
        // A port that was just free: nothing listens there.
        std::string url;
        {
            ServidorWS s([](SessaoServidor&) {});
            url = s.url();
        }
        auto r = rede::Conexao::discar(Contexto::fundo(), url, {.tempos = temposCurtos()});
        ASSERT_FALSE(r);
        ASSERT_NE(tipo(r.error()), nullptr) << r.error().mensagem();
        EXPECT_EQ(*tipo(r.error()), FalhaRede::conexaoRecusada);
    }
    {
        // The `.invalid` top-level domain is reserved and never resolves, so this reaches the name
        // lookup failure.
        auto r = rede::Conexao::discar(Contexto::fundo(), "ws://nao-existe.invalid:8080/agente",
                                       {.tempos = temposCurtos()});
        ASSERT_FALSE(r);
        ASSERT_NE(tipo(r.error()), nullptr) << r.error().mensagem();
        EXPECT_EQ(*tipo(r.error()), FalhaRede::nomeNaoEncontrado);
    }
    // Even 200 is a failure, because only status 101 completes the upgrade. The error must mention
    // both the expected and the received status.
    for (int status : {404, 401, 200}) {
        ServidorWS s([](SessaoServidor&) {}, {.statusHTTP = status});
        auto r = rede::Conexao::discar(Contexto::fundo(), s.url(), {.tempos = temposCurtos()});
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().mensagem().find("status code 101"), std::string::npos) << r.error().mensagem();
        EXPECT_NE(r.error().mensagem().find(std::to_string(status)), std::string::npos)
            << r.error().mensagem();
    }
    {
        ServidorWS s([](SessaoServidor&) {}, {.mudo = true});
        auto t = temposCurtos();
        // Here the connection's own opening limit expires, which is reported as a `FalhaRede`.
        t.abertura = 300ms;
        auto r = rede::Conexao::discar(Contexto::fundo(), s.url(), {.tempos = t});
        ASSERT_FALSE(r);
        ASSERT_NE(tipo(r.error()), nullptr) << r.error().mensagem();
        EXPECT_EQ(*tipo(r.error()), FalhaRede::tempoEsgotado);
    }
    {
        ServidorWS s([](SessaoServidor&) {}, {.mudo = true});
        // The caller's 200ms deadline comes before the 2s opening limit, so the error must
        // identify the context's deadline.
        auto [ctx, cancelar] = Contexto::comPrazo(Contexto::fundo(), 200ms);
        auto r = rede::Conexao::discar(ctx, s.url(), {.tempos = temposCurtos()});
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().contem(nucleo::errPrazoExcedido())) << r.error().mensagem();
    }
}

}  // namespace
