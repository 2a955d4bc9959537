#include "agente/posto/agente.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "agente/comparacao/texto_qualidade.hpp"
#include "agente_rodando.hpp"
#include "captura_no_leitor.hpp"
#include "hub/mensagem.hpp"
#include "linhas_entregues.hpp"
#include "log_teste.hpp"
#include "nucleo/base64.hpp"
#include "nucleo/formatacao.hpp"
#include "servidor_ws.hpp"
#include "tempos_de_teste.hpp"

namespace {

using namespace std::chrono_literals;
using agente::Agente;
using agente::PNGCapturado;
using nucleo::Contexto;
using teste::Fechamento;
using teste::ServidorWS;
using teste::SessaoServidor;

// The tests treat these as opaque bytes: they are compared whole or expected back in base64, and
// nothing here decodes them as an image.
const std::vector<std::uint8_t> pngDeTeste = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 1, 2, 3};

// A capture function that waits to be released and then returns what the test chose.
class CapturaControlada {
  public:
    // The lambda keeps a pointer to this object, so the object has to outlive the agent that holds
    // the function; the tests declare it before the agent for that reason. The context is ignored,
    // so cancelling does not wake a blocked call: it takes a liberar().
    agente::Capturador funcao() {
        return [this](const Contexto&) -> nucleo::Resultado<PNGCapturado> {
            std::unique_lock<std::mutex> g(m_);
            // The call is counted and announced before blocking, so esperarChamadas() returning
            // true means that a capture has really started, not that it has finished.
            ++chamadas_;
            cv_.notify_all();
            // Waiting gives up the mutex, which lets liberar() in. Because releases are counted,
            // one made before the capture starts is kept and the later call passes straight
            // through.
            cv_.wait(g, [&] { return liberadas_ > 0; });
            --liberadas_;
            return resultado_;
        };
    }
    // Lets one call through, whether it is already waiting or still to come. There is a single
    // result slot, not a queue: two releases before a call consumes the first would both deliver
    // the later result.
    void liberar(nucleo::Resultado<PNGCapturado> r = PNGCapturado{pngDeTeste, 500}) {
        std::lock_guard<std::mutex> g(m_);
        resultado_ = std::move(r);
        ++liberadas_;
        // The same condition variable serves blocked captures and tests waiting in
        // esperarChamadas(), so everyone is woken and rechecks its own condition; waking one could
        // pick the wrong waiter.
        cv_.notify_all();
    }
    // The count runs from construction and never goes back, so n is a total: to wait for a second
    // capture pass 2, not 1. Returns false after 10 s instead of hanging the test.
    bool esperarChamadas(int n) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, 10s, [&] { return chamadas_ >= n; });
    }
    int chamadas() {
        std::lock_guard<std::mutex> g(m_);
        return chamadas_;
    }

  private:
    // Guards both counters and the result, which are touched by the capture's thread, the test's
    // thread and the server's script.
    std::mutex m_;
    std::condition_variable cv_;
    int chamadas_ = 0, liberadas_ = 0;
    nucleo::Resultado<PNGCapturado> resultado_ = PNGCapturado{};
};

// For tests in which no request should reach the reader. A call marks the test as failed without
// aborting it, and still returns an ordinary failure so that the agent can carry on and the test
// can end.
agente::Capturador semCaptura() {
    return [](const Contexto&) -> nucleo::Resultado<PNGCapturado> {
        ADD_FAILURE() << "captura inesperada";
        return nucleo::falha(nucleo::Erro("captura inesperada"));
    };
}

// An agent with the test's token and short waits unless told otherwise.
class AgenteRodando : public teste::AgenteRodando {
  public:
    // Fixes the token to the one the greeting is checked against. Tests that need their own clock
    // or capture deadline build teste::AgenteRodando directly, since this constructor passes on
    // just the two waits.
    AgenteRodando(const std::string& url, agente::Capturador c, nucleo::Duracao min = 10ms,
                  nucleo::Duracao max = 80ms, rede::TemposConexao t = teste::temposDeTeste(),
                  std::shared_ptr<agente::QualidadeCapturas> qualidade = nullptr,
                  std::optional<int> qualidadeMinima = std::nullopt)
        : teste::AgenteRodando({url, "tk-1"}, std::move(c), {.esperaMin = min, .esperaMax = max},
                               {.tempos = t}, std::move(qualidade), qualidadeMinima) {}
};

// Gives nothing both when no text was read and when it does not decode. Callers replace that with
// an empty Mensagem, so a missing reply shows up as a failed comparison.
std::optional<hub::Mensagem> lerMensagem(SessaoServidor& s) {
    auto texto = s.ler();
    if (!texto) return std::nullopt;
    auto m = hub::decodificar(*texto);
    return m ? std::optional(*m) : std::nullopt;
}

TEST(Agente, SaudaEEntregaACaptura) {
    teste::LogTeste log;
    CapturaControlada captura;
    std::promise<std::vector<std::string>> recebido;
    ServidorWS s([&](SessaoServidor& ss) {
        std::vector<std::string> v;
        v.push_back(ss.ler().value_or(""));
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
        v.push_back(ss.ler().value_or(""));
        recebido.set_value(v);
        // Keeps the script in the session while the test checks the panel and the log.
        ss.ler();
    });
    AgenteRodando a(s.url(), captura.funcao());
    // The script asks for a capture after reading the greeting, so once the capture has started
    // the session is established and the panel can be checked without a race.
    ASSERT_TRUE(captura.esperarChamadas(1));
    EXPECT_EQ(a.painel().Atual().Situacao, agente::SituacaoPosto::online);
    EXPECT_EQ(a.painel().Atual().Servidor, s.url());
    captura.liberar();
    const auto v = recebido.get_future().get();
    EXPECT_EQ(v[0], "{\"tipo\":\"ola\",\"token\":\"tk-1\"}\n");
    EXPECT_EQ(v[1], "{\"tipo\":\"captura\",\"pedido_id\":\"p1\",\"imagem_png\":\"" +
                        nucleo::codificarBase64(pngDeTeste) + "\",\"dpi\":500}\n");
    // The server may have read the reply before the agent has logged it, so the test waits for the
    // line before looking at the reading count.
    ASSERT_TRUE(log.esperar("pedido p1: captura enviada"));
    EXPECT_EQ(a.painel().Atual().Leituras, 1);
    EXPECT_TRUE(a.parar());
    EXPECT_EQ(log.linhas().front(), "conectado a " + s.url());
}

// The grade is measured after the reply: a grading that waits for the server to have read the reply
// would wait forever if it ran first, on the reply's path.
TEST(Agente, NotaDaCapturaDepoisDaResposta) {
    teste::LogTeste log;
    CapturaControlada captura;
    std::promise<std::string> resposta;
    // Shared because two threads read it: the grader, to learn whether the reply has arrived, and
    // the test, to check its text.
    std::shared_future<std::string> respostaLida = resposta.get_future().share();
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
        resposta.set_value(ss.ler().value_or(""));
        ss.ler();
    });
    std::atomic<bool> respostaAntesDaNota = false;
    const agente::AvaliadorCaptura avaliar =
        [&](const PNGCapturado& c) -> nucleo::Resultado<motor::Qualidade> {
        // The wait is bounded so that grading on the reply's path gives false after 10 s and a
        // failed expectation, rather than a deadlock.
        respostaAntesDaNota = respostaLida.wait_for(10s) == std::future_status::ready;
        EXPECT_EQ(c.PNG, pngDeTeste);
        return motor::Qualidade{.Nota = 78, .Minucias = 41};
    };
    AgenteRodando a(s.url(), captura.funcao(), 10ms, 80ms, teste::temposDeTeste(),
                    std::make_shared<agente::QualidadeCapturas>(avaliar));
    ASSERT_TRUE(captura.esperarChamadas(1));
    captura.liberar();
    EXPECT_TRUE(respostaLida.get().starts_with(R"({"tipo":"captura","pedido_id":"p1")"));
    ASSERT_TRUE(log.esperar("pedido p1: qualidade 78 (regular), 41 minúcias"));
    EXPECT_TRUE(respostaAntesDaNota);
    EXPECT_EQ(a.painel().Atual().Qualidade, 78);
    EXPECT_EQ(a.painel().Atual().Minucias, 41);
    const auto linhas = log.comPrefixo("pedido p1: ");
    // The three lines are the request received, the capture sent and the grade, so the sent line
    // in the middle also shows that the grade was logged after it.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[1], "pedido p1: captura enviada");
    EXPECT_TRUE(a.parar());
}

// A minimum grade, the request's ("qualidade_minima") or else the station's: each frame is graded before
// the reply, a frame below it is refused with the hint on the panel and in the log (with the request),
// and the user is asked again; the frame that reaches it is sent, with its grade, minutiae and reader
// only when the request asked. The grade of a fake frame is its first byte; it is measured once.
TEST(Agente, QualidadeMinimaRecapturaAntesDaResposta) {
    struct Caso {
        const char* nome;
        const char* pedido;
        // Empty when the station sets no minimum of its own.
        std::optional<int> doPosto;
        std::vector<std::uint8_t> quadros;  // the grade of each frame given until one is sent
        std::string chavesDaNota;           // what the reply carries after "dpi"
        std::vector<std::string> avisos;    // the log lines of the frames refused
    };
    // Ending expected for refused frames graded "ruim" or "regular". The 86 of the third case is
    // "boa", so its line has no reading hint, just the request to place the finger again.
    const std::string dica = std::string(": ") + agente::dicaLeituraRuim + "; encoste o dedo de novo";
    // The cases cover where the minimum comes from. A request's valid value wins over the
    // station's, even when fractional: 90.5 is logged as 91, and 86 is refused although the
    // station would accept it at 30. A request's 150 is out of range and sets no minimum, so a
    // frame graded 20 is sent. The reply carries grade keys just in the cases where the request
    // gave a valid minimum; the station's own minimum filters without adding them.
    const Caso casos[] = {
        {"o pedido pede 60",
         R"({"tipo":"capturar","pedido_id":"p1","qualidade_minima":60})",
         std::nullopt,
         {20, 75},
         R"(,"qualidade":75,"minucias":37,"leitor":"Leitor 3")",
         {"pedido p1: qualidade 20 (ruim), 10 minúcias, abaixo da mínima 60" + dica}},
        {"o posto pede 60, o pedido nada",
         R"({"tipo":"capturar","pedido_id":"p1"})",
         60,
         {10, 40, 61},
         "",
         {"pedido p1: qualidade 10 (ruim), 5 minúcias, abaixo da mínima 60" + dica,
          "pedido p1: qualidade 40 (regular), 20 minúcias, abaixo da mínima 60" + dica}},
        {"o pedido vale mais que o posto",
         R"({"tipo":"capturar","pedido_id":"p1","qualidade_minima":90.5})",
         30,
         {86, 95},
         R"(,"qualidade":95,"minucias":47,"leitor":"Leitor 3")",
         {"pedido p1: qualidade 86 (boa), 43 minúcias, abaixo da mínima 91: encoste o dedo de novo"}},
        {"pedido fora de 0 a 100 e posto sem mínima: como sempre",
         R"({"tipo":"capturar","pedido_id":"p1","qualidade_minima":150})",
         std::nullopt,
         {20},
         "",
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::LogTeste log;
        CapturaControlada captura;
        std::promise<std::string> resposta;
        ServidorWS s([&](SessaoServidor& ss) {
            ss.ler();
            ss.enviar(c.pedido);
            resposta.set_value(ss.ler().value_or(""));
            ss.ler();
        });
        // Counts gradings, to be compared with the number of frames at the end.
        std::atomic<int> notas = 0;
        auto qualidade = std::make_shared<agente::QualidadeCapturas>(
            [&notas](const PNGCapturado& p) -> nucleo::Resultado<motor::Qualidade> {
                ++notas;
                // The minutiae are half the grade in integer division, which is where the expected
                // values come from: 75 gives 37 and 95 gives 47.
                return motor::Qualidade{.Nota = p.PNG.at(0), .Minucias = p.PNG.at(0) / 2};
            },
            [](std::uint32_t leitor) { return "Leitor " + std::to_string(leitor); });
        AgenteRodando a(s.url(), captura.funcao(), 10ms, 80ms, teste::temposDeTeste(), qualidade, c.doPosto);
        for (std::size_t i = 0; i < c.quadros.size(); ++i) {
            // The start of capture i + 1 proves that the previous frame was already graded and
            // refused, so its hint must be on the panel by now.
            ASSERT_TRUE(captura.esperarChamadas(static_cast<int>(i) + 1));
            if (i > 0) {
                // The panel shows the same text as the log line without the request's prefix,
                // which is cut off here.
                EXPECT_EQ(a.painel().Atual().UltimoErroLeitura,
                          c.avisos[i - 1].substr(std::string_view("pedido p1: ").size()));
            }
            // The first byte is the grade the fake grader will return; the last value is the
            // reader number, which the name function turns into "Leitor 3".
            captura.liberar(PNGCapturado{{c.quadros[i], 0x50}, 500, 3});
        }
        const std::uint8_t enviado = c.quadros.back();
        EXPECT_EQ(resposta.get_future().get(),
                  R"({"tipo":"captura","pedido_id":"p1","imagem_png":")" +
                      nucleo::codificarBase64(std::vector<std::uint8_t>{enviado, 0x50}) + R"(","dpi":500)" +
                      c.chavesDaNota + "}\n");
        const std::string nota = nucleo::formatar("pedido p1: qualidade %d (%s), %d minúcias", enviado,
                                                  motor::palavraQualidade(enviado), enviado / 2);
        ASSERT_TRUE(log.esperar(nota));
        // Compares the complete list in order: the refusals first, then the accepted frame's grade
        // once. The longer prefix leaves out the lines for the request received and the capture
        // sent.
        EXPECT_EQ(log.comPrefixo("pedido p1: qualidade"), [&] {
            std::vector<std::string> v = c.avisos;
            v.push_back(nota);
            return v;
        }());
        // One grading per frame: the accepted frame is not graded again after the reply, and the
        // case without a minimum still grades its frame once.
        EXPECT_EQ(notas, static_cast<int>(c.quadros.size()));
        EXPECT_EQ(captura.chamadas(), static_cast<int>(c.quadros.size()));
        const agente::Estado e = a.painel().Atual();
        EXPECT_EQ(e.Qualidade, enviado);
        EXPECT_EQ(e.Leitor, "Leitor 3");
        // The accepted frame clears the hint left by the refused ones, and the count below
        // includes the delivered reading but not the refusals.
        EXPECT_EQ(e.UltimoErroLeitura, "");
        EXPECT_EQ(e.Leituras, 1);
        EXPECT_TRUE(a.parar());
    }
}

// A user and password in the server's address still dial, but reach neither the log nor the panel that
// the local API serves as the state.
TEST(Agente, CredenciaisDoEnderecoNaoAparecem) {
    teste::LogTeste log;
    std::atomic<int> sessoes{0};
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        // The first session is closed on purpose so that the log also gets a failure line, another
        // place where the address is written; the second stays open.
        if (sessoes++ == 0) {
            ss.fechar(4000, "manutenção");
            return;
        }
        ss.ler();
    });
    std::string comCredenciais = s.url();
    // Inserts the credentials right after the scheme separator, the place where a URL carries user
    // information.
    comCredenciais.insert(comCredenciais.find("://") + 3, "ana:s3nha@");
    const std::string mostrada = "ws://***@" + s.url().substr(std::string("ws://").size());
    AgenteRodando a(comCredenciais, semCaptura());
    ASSERT_TRUE(log.esperar("conectado a", 2));
    EXPECT_TRUE(a.parar());
    EXPECT_EQ(log.comPrefixo("conectado a ").front(), "conectado a " + mostrada);
    EXPECT_EQ(a.painel().Atual().Servidor, mostrada);
    const auto falhas = log.comPrefixo("sem conexão: ");
    ASSERT_FALSE(falhas.empty());
    EXPECT_NE(falhas.front().find("falha ao conectar em " + mostrada + ": "), std::string::npos)
        << falhas.front();
    // Looks at every line logged, not just the ones checked above, so a new message that prints
    // the raw address also fails here.
    for (const auto& linha : log.linhas())
        EXPECT_EQ(linha.find("s3nha"), std::string::npos) << linha;
}

TEST(Agente, DoisPedidosDuranteUmaCapturaEPedidosSemId) {
    CapturaControlada captura;
    std::promise<std::vector<hub::Mensagem>> respostas;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        // The first three messages must have no effect: two requests without a usable id and a
        // pairing message in the middle of a session. A reply to one would be read as v[0], and a
        // capture for one would raise the count checked at the end.
        ss.enviar(R"({"tipo":"capturar"})");
        ss.enviar(R"({"tipo":"capturar","pedido_id":""})");
        ss.enviar(R"({"tipo":"pareado","token":"outro"})");
        ss.enviar(R"({"tipo":"capturar","pedido_id":"A"})");
        // B has to arrive while A's capture is running; without this wait the two requests could
        // be handled before any capture began.
        captura.esperarChamadas(1);
        ss.enviar(R"({"tipo":"capturar","pedido_id":"B"})");
        std::vector<hub::Mensagem> v;
        // Read before the capture is released, so A's refusal has to come as soon as B replaces
        // it, not when the reading ends.
        v.push_back(lerMensagem(ss).value_or(hub::Mensagem{}));
        captura.liberar();
        v.push_back(lerMensagem(ss).value_or(hub::Mensagem{}));
        respostas.set_value(v);
        ss.ler();
    });
    AgenteRodando a(s.url(), captura.funcao());
    const auto v = respostas.get_future().get();
    EXPECT_EQ(v[0], (hub::Mensagem{.Tipo = hub::TipoMensagem::erro,
                                   .PedidoID = "A",
                                   .Codigo = "substituido_por_novo_pedido"}));
    EXPECT_EQ(v[1].Tipo, hub::TipoMensagem::captura);
    EXPECT_EQ(v[1].PedidoID, "B");
    // B takes over the capture already running for A: two requests with an id, one reading.
    EXPECT_EQ(captura.chamadas(), 1);
}

TEST(Agente, CapturaQueFalha) {
    teste::LogTeste log;
    CapturaControlada captura;
    std::promise<std::string> resposta;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p9"})");
        resposta.set_value(ss.ler().value_or(""));
        ss.ler();
    });
    AgenteRodando a(s.url(), captura.funcao());
    // May run before the agent has even received the request; the release is counted and waits for
    // the call.
    captura.liberar(nucleo::falha(nucleo::Erro("nenhum dedo no leitor")));
    EXPECT_EQ(resposta.get_future().get(),
              "{\"tipo\":\"erro\",\"pedido_id\":\"p9\",\"codigo\":\"falha_captura\"}\n");
    // Read with no wait for the log, unlike the successful case: this counts on the failure being
    // logged, and put on the panel, before the error reply goes out.
    EXPECT_EQ(log.comPrefixo("pedido p9"),
              (std::vector<std::string>{"pedido p9: recebido, aguardando o dedo",
                                        "pedido p9: leitura falhou: nenhum dedo no leitor"}));
    EXPECT_EQ(a.painel().Atual().UltimoErroLeitura, "nenhum dedo no leitor");
    EXPECT_EQ(a.painel().Atual().Leituras, 0);
}

TEST(Agente, FechamentosQueRetiramOPosto) {
    struct Caso {
        std::uint16_t status;
        const nucleo::Erro& sentinela;
    };
    for (const Caso c : {Caso{4401, agente::errTokenRecusado()}, Caso{4409, agente::errOutraInstancia()}}) {
        ServidorWS s([&](SessaoServidor& ss) {
            ss.ler();
            ss.fechar(c.status, "fora");
        });
        // The shortest wait, 10 s, is longer than the 5 s allowed for the result below, so an
        // agent that chose to reconnect could not pass by finishing late.
        AgenteRodando a(s.url(), semCaptura(), 10s, 60s);
        auto r = a.resultado(5s);
        ASSERT_TRUE(r) << "rodar devia terminar sem esperar";
        // Two layers: the check above says that the run ended within the limit, this one that it
        // ended with an error.
        ASSERT_FALSE(*r);
        EXPECT_EQ(r->error(), c.sentinela);
        EXPECT_EQ(a.painel().Atual().Situacao, agente::SituacaoPosto::erro);
        EXPECT_EQ(a.painel().Atual().Detalhe, c.sentinela.mensagem());
        EXPECT_EQ(s.conexoes(), 1);
    }
    EXPECT_EQ(agente::errTokenRecusado().mensagem(),
              "token do posto recusado pelo servidor (4401) — gere outro token no Tavrino");
    EXPECT_EQ(agente::errOutraInstancia().mensagem(),
              "outra instância do agente conectou com o mesmo token e assumiu o posto (4409)");
}

TEST(Agente, OutrosFechamentosEMensagensIlegiveisReconectam) {
    struct Caso {
        const char* nome;
        std::function<void(SessaoServidor&)> fim;
        // A fragment that the failure line must contain, so a case need not spell out the whole
        // message.
        std::string explicacaoContem;
    };
    std::promise<std::optional<Fechamento>> visto;
    const Caso casos[] = {
        {"4000", [](SessaoServidor& ss) { ss.fechar(4000, "manutenção"); },
         "status 4000, motivo \"manutenção\""},
        {"4408 numa sessão", [](SessaoServidor& ss) { ss.fechar(4408, ""); }, "status 4408"},
        {"pedido_id numérico",
         [](SessaoServidor& ss) {
             // The id is a number where text is expected, so the message cannot be decoded. The
             // station itself closes the session with 1007, and the read that follows is what lets
             // the script see that close.
             ss.enviar(R"({"tipo":"capturar","pedido_id":7})");
             ss.ler();
             EXPECT_EQ(ss.fechamentoRecebido, (Fechamento{1007, "failed to unmarshal JSON"}));
         },
         "falha ao conectar em"},
    };
    for (const auto& c : casos) {
        teste::LogTeste log;
        std::atomic<int> n{0};
        ServidorWS s([&](SessaoServidor& ss) {
            ss.ler();
            // Just the first session ends in the case's way; the next one stays open, so exactly
            // one failure line is expected.
            if (n++ == 0) c.fim(ss);
            ss.ler();
        });
        AgenteRodando a(s.url(), semCaptura());
        // A second connection line means that the agent has already logged the failure, waited and
        // dialled again.
        ASSERT_TRUE(log.esperar("conectado a", 2)) << c.nome;
        const auto falhas = log.comPrefixo("sem conexão: ");
        ASSERT_EQ(falhas.size(), 1u) << c.nome;
        EXPECT_NE(falhas[0].find(c.explicacaoContem), std::string::npos) << falhas[0];
        EXPECT_NE(falhas[0].find("; nova tentativa em 10ms"), std::string::npos) << falhas[0];
    }
}

TEST(Agente, EsperasDobramAteOMaximo) {
    std::string url;
    {
        // Borrows a port from a real server and lets it go at the end of the block, leaving a
        // valid address that refuses connections.
        ServidorWS s([](SessaoServidor&) {});
        url = s.url();
    }                                                     // a port where nothing listens now
    (void)rede::Conexao::discar(Contexto::fundo(), url);  // the first dial of a process may be slow
    teste::LogTeste log;
    // A clock that stands still: however slow the refused dials are, no session counts as long.
    teste::AgenteRodando a(
        {url, "tk-1"}, semCaptura(),
        {.esperaMin = 20ms, .esperaMax = 320ms, .agora = [] { return Contexto::Relogio::time_point{}; }},
        {.tempos = teste::temposDeTeste()});
    ASSERT_TRUE(log.esperar("sem conexão: ", 7));
    EXPECT_TRUE(a.parar());
    const auto linhas = log.comPrefixo("sem conexão: ");
    const std::string explicacao = "o servidor em " + url +
                                   " não respondeu (porta fechada): confira a URL e a porta; o servidor de "
                                   "biometria pode estar fora do ar";
    // Seven failures show both halves of the rule: 20 ms doubles four times to reach 320 ms, then
    // two more failures stay at that maximum.
    const char* esperas[] = {"20ms", "40ms", "80ms", "160ms", "320ms", "320ms", "320ms"};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(linhas[i], "sem conexão: " + explicacao + "; nova tentativa em " + esperas[i]);
    EXPECT_EQ(a.painel().Atual().Situacao, agente::SituacaoPosto::conectando);
    EXPECT_EQ(a.painel().Atual().Detalhe, explicacao);
}

TEST(Agente, SessaoLongaRecomecaDaMenorEspera) {
    teste::LogTeste log;
    ServidorWS s([](SessaoServidor& ss) {
        ss.ler();
        ss.fechar(4000, "");
    });
    // A clock a second further on at every reading: every session lasts longer than the longest wait.
    auto segundos = std::make_shared<std::atomic<int>>(0);
    // Any two clock readings differ by at least a second, well over the 100 ms maximum, so the
    // wait returns to 10 ms after each session instead of growing to 20 and 40. The shared pointer
    // keeps the counter alive for as long as a copy of the clock exists.
    teste::AgenteRodando a(
        {s.url(), "tk-1"}, semCaptura(),
        {.esperaMin = 10ms,
         .esperaMax = 100ms,
         .agora = [segundos] { return Contexto::Relogio::time_point{} + std::chrono::seconds(++*segundos); }},
        {.tempos = teste::temposDeTeste()});
    ASSERT_TRUE(log.esperar("sem conexão: ", 3));
    EXPECT_TRUE(a.parar());
    for (const auto& l : log.comPrefixo("sem conexão: "))
        EXPECT_TRUE(l.ends_with("nova tentativa em 10ms")) << l;
}

TEST(Agente, CancelarDuranteAEsperaTerminaNaHora) {
    std::string url;
    {
        ServidorWS s([](SessaoServidor&) {});
        url = s.url();
    }
    teste::LogTeste log;
    AgenteRodando a(url, semCaptura(), 60s, 60s);
    // The failure line announces the next attempt, so from here on the agent has a 60 s wait ahead
    // of it; stopping in under 2 s shows that the wait was cut.
    ASSERT_TRUE(log.esperar("sem conexão: "));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_TRUE(a.parar());
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2s);
}

TEST(Agente, ServidorQueNaoRespondePingPerdeASessao) {
    teste::LogTeste log;
    std::atomic<int> n{0};
    ServidorWS s([&](SessaoServidor& ss) {
        if (n++ == 0) {
            std::this_thread::sleep_for(1s);  // reads nothing: no pong
            return;
        }
        ss.ler();
        ss.ler();
    });
    auto t = teste::temposDeTeste();
    // Ping interval and pong deadline together are far below the server's 1 s of silence, so the
    // station gives up first and the logged cause is a timeout, not a closed session.
    t.intervaloPing = 50ms;
    t.prazoPong = 100ms;
    AgenteRodando a(s.url(), semCaptura(), 10ms, 80ms, t);
    ASSERT_TRUE(log.esperar("conectado a", 2));
    const auto falhas = log.comPrefixo("sem conexão: ");
    ASSERT_FALSE(falhas.empty());
    EXPECT_TRUE(falhas[0].starts_with("sem conexão: tempo esgotado ao falar com " + s.url())) << falhas[0];
}

// After a sleep the link may be dead without either side knowing (here the server keeps the session open
// and says nothing; the pings are 30 s apart): a wake-up drops the session at once, without a failure
// line, and dials again; the waits start over from the shortest, so the session that fails next is
// followed by the shortest wait, not by the double of the last one.
TEST(Agente, DespertarTrocaASessaoEVoltaAMenorEspera) {
    teste::LogTeste log;
    std::atomic<int> n{0};
    std::promise<std::optional<Fechamento>> calada;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        // Sessions are numbered from 1: the first three are closed and build up the waits, the
        // fourth stays silent until the wake-up, the fifth is closed to reveal the wait after it,
        // and the sixth remains.
        const int sessao = ++n;
        if (sessao == 4) {
            ss.ler();  // until the station drops the link
            calada.set_value(ss.fechamentoRecebido);
            return;
        }
        if (sessao < 6) {
            ss.fechar(4000, "");
            return;
        }
        ss.ler();
    });
    // A clock that stands still: the silent session does not count as long whatever it lasts.
    teste::AgenteRodando a(
        {s.url(), "tk-1"}, semCaptura(),
        {.esperaMin = 10ms, .esperaMax = 1h, .agora = [] { return Contexto::Relogio::time_point{}; }},
        {.tempos = teste::temposDeTeste()});
    ASSERT_TRUE(log.esperar("conectado a", 4));
    a.acordou();
    EXPECT_EQ(calada.get_future().get(), std::nullopt) << "a sessão velha cai sem fechamento";
    ASSERT_TRUE(log.esperar("conectado a", 6));
    EXPECT_EQ(a.painel().Atual().Situacao, agente::SituacaoPosto::online);
    EXPECT_TRUE(a.parar());
    std::vector<std::string> esperas;
    // Takes the text after the last space of the line, which is the wait itself.
    for (const auto& l : log.comPrefixo("sem conexão: "))
        esperas.push_back(l.substr(l.rfind(' ') + 1));
    // Four waits for five ended sessions: 10, 20 and 40 ms follow the first three, the session
    // dropped by the wake-up leaves no failure line, and the fifth starts again at 10 ms.
    EXPECT_EQ(esperas, (std::vector<std::string>{"10ms", "20ms", "40ms", "10ms"}));
    const auto linhas = log.linhas();
    const auto despertar = std::find(linhas.begin(), linhas.end(),
                                     "o computador voltou da suspensão: reconectando ao servidor agora");
    ASSERT_NE(despertar, linhas.end());
    // Four connections up to the wake-up line place it after the silent session began, and the
    // next check wants a new connection directly after it.
    EXPECT_EQ(std::count(linhas.begin(), despertar, "conectado a " + s.url()), 4);
    EXPECT_EQ(*std::next(despertar), "conectado a " + s.url()) << "discou de novo sem esperar";
}

// A wake-up while the station waits out a long back-off: it dials at once instead of after the wait.
TEST(Agente, DespertarCortaAEspera) {
    std::string url;
    {
        ServidorWS s([](SessaoServidor&) {});
        url = s.url();
    }  // a port where nothing listens now
    teste::LogTeste log;
    AgenteRodando a(url, semCaptura(), 1h, 1h);
    ASSERT_TRUE(log.esperar("sem conexão: "));
    a.acordou();
    ASSERT_TRUE(log.esperar("sem conexão: ", 2)) << "a espera de uma hora não foi cortada";
    EXPECT_TRUE(a.parar());
    const auto linhas = log.linhas();
    // Failure, wake-up, failure: after the second refusal the agent is back in a one-hour wait, so
    // no further line can slip in.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[1], "o computador voltou da suspensão: reconectando ao servidor agora");
}

// A capture started in one session and still running when the next begins answers on the new one:
// the request left over is replaced by the new session's request, and that one gets the image.
TEST(Agente, CapturaQueSobreviveASessaoRespondeNaSeguinte) {
    teste::LogTeste log;
    CapturaControlada captura;
    std::atomic<int> n{0};
    std::promise<std::vector<hub::Mensagem>> segunda;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        if (n++ == 0) {
            ss.enviar(R"({"tipo":"capturar","pedido_id":"A"})");
            // A's capture must be running before the session closes, otherwise there would be
            // nothing to carry into the next one.
            captura.esperarChamadas(1);
            ss.fechar(4000, "reinício");
            return;
        }
        std::vector<hub::Mensagem> v;
        ss.enviar(R"({"tipo":"capturar","pedido_id":"B"})");
        // The refusal of A reaches the second session although A was asked in the first.
        v.push_back(lerMensagem(ss).value_or(hub::Mensagem{}));
        captura.liberar();
        v.push_back(lerMensagem(ss).value_or(hub::Mensagem{}));
        ss.enviar(R"({"tipo":"capturar","pedido_id":"C"})");
        // The total is 2 because B had no capture of its own: it used the one started for A, and C
        // starts the second.
        captura.esperarChamadas(2);
        captura.liberar();
        v.push_back(lerMensagem(ss).value_or(hub::Mensagem{}));
        segunda.set_value(v);
        ss.ler();
    });
    AgenteRodando a(s.url(), captura.funcao());
    const auto v = segunda.get_future().get();
    EXPECT_EQ(v[0], (hub::Mensagem{.Tipo = hub::TipoMensagem::erro,
                                   .PedidoID = "A",
                                   .Codigo = "substituido_por_novo_pedido"}));
    EXPECT_EQ(v[1].Tipo, hub::TipoMensagem::captura);
    EXPECT_EQ(v[1].PedidoID, "B");
    EXPECT_EQ(v[2].Tipo, hub::TipoMensagem::captura);
    EXPECT_EQ(v[2].PedidoID, "C");
    // Each capture answers from its own thread, which logs after sending: B's line may come after C's.
    ASSERT_TRUE(log.esperar("pedido B: captura enviada"));
    ASSERT_TRUE(log.esperar("pedido C: captura enviada"));
    // Each request shows as it arrives and as it is answered, the replaced one too.
    EXPECT_EQ(log.comPrefixo("pedido A: "),
              (std::vector<std::string>{"pedido A: recebido, aguardando o dedo",
                                        "pedido A: substituído pelo pedido B"}));
    EXPECT_EQ(log.comPrefixo("pedido B: "), (std::vector<std::string>{"pedido B: recebido, aguardando o dedo",
                                                                      "pedido B: captura enviada"}));
    EXPECT_EQ(a.painel().Atual().Leituras, 2);
    EXPECT_EQ(captura.chamadas(), 2);
}

// Between sessions there is nowhere to answer: the answer is lost, logged, and the reading counted as
// not delivered.
TEST(Agente, CapturaQueTerminaEntreSessoesSeRegistraComoNaoEnviada) {
    teste::LogTeste log;
    CapturaControlada captura;
    std::atomic<int> n{0};
    ServidorWS s([&](SessaoServidor& ss) {
        if (n++ > 0) return;  // the station does not get a second session
        ss.ler();
        ss.enviar(R"({"tipo":"capturar","pedido_id":"A"})");
        captura.esperarChamadas(1);
        ss.fechar(4000, "reinício");
    });
    // A wait of 2 s leaves a wide gap between sessions in which the capture can end.
    AgenteRodando a(s.url(), captura.funcao(), 2s, 4s);
    captura.esperarChamadas(1);
    // The failure line proves that the session is gone; releasing the capture earlier could still
    // deliver the answer.
    ASSERT_TRUE(log.esperar("sem conexão: "));
    captura.liberar();
    ASSERT_TRUE(log.esperar("pedido A: ", 2));
    const auto linhas = log.comPrefixo("pedido A: ");
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0], "pedido A: recebido, aguardando o dedo");
    EXPECT_TRUE(linhas[1].starts_with("pedido A: captura não enviada: ")) << linhas[1];
    EXPECT_EQ(a.painel().Atual().Leituras, 0);
}

// The agent going away cancels the capture it started and waits for it, but only up to its deadline: a
// reader that does not let go is named in the log and left to the process, which joins it once it ends.
TEST(Agente, ParadaCancelaACapturaEEsperaAteOPrazo) {
    struct Caso {
        const char* nome;
        // True for a reader that notices the cancellation but does not return until soltar().
        bool teimosa;
        std::vector<std::string> linhasDeParada;
    };
    const Caso casos[] = {
        {"leitor que obedece", false, {}},
        {"leitor que demora a obedecer",
         true,
         {"parada: a captura do pedido p1 não terminou em 50ms; a parada segue sem esperar"}},
    };
    for (const Caso& c : casos) {
        teste::LogTeste log;
        teste::CapturaNoLeitor leitor(c.teimosa);
        ServidorWS s([](SessaoServidor& ss) {
            ss.ler();
            ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
            ss.ler();
        });
        // Held in an optional so that the agent can be destroyed at a chosen point while the
        // reader, the server and the log are still alive to be examined.
        std::optional<teste::AgenteRodando> a(
            std::in_place, agente::IdentidadePosto{s.url(), "tk-1"}, leitor.funcao(),
            agente::EsperasAgente{.esperaMin = 10ms, .esperaMax = 80ms, .prazoCaptura = 50ms},
            rede::OpcoesConexao{.tempos = teste::temposDeTeste()});
        ASSERT_TRUE(leitor.esperarChamada()) << c.nome;
        // Destroying the agent stops it: the obedient reader is waited for, the stubborn one until
        // the 50 ms deadline.
        a.reset();
        EXPECT_TRUE(leitor.cancelada()) << c.nome;
        EXPECT_EQ(leitor.devolvida(), !c.teimosa)
            << c.nome << ": a parada devia esperar só o leitor que obedece";
        EXPECT_EQ(log.comPrefixo("parada: "), c.linhasDeParada) << c.nome;
        // The capture left behind is listed by name while its thread runs; with the obedient
        // reader the list is empty.
        EXPECT_EQ(nucleo::linhasAindaRodando(),
                  c.teimosa ? std::vector<std::string>{"a captura do pedido p1"} : std::vector<std::string>{})
            << c.nome;
        // The stubborn capture has to be let go and its thread finished before this iteration
        // ends, because it still uses the reader declared above.
        leitor.soltar();
        EXPECT_TRUE(teste::esperarLinhasEntreguesTerminarem()) << c.nome;
        // The result of the reading is logged even though, in the stubborn case, the agent that
        // asked for it is already gone.
        ASSERT_TRUE(log.esperar("pedido p1: leitura falhou: leitura cancelada")) << c.nome;
    }
}

TEST(Agente, SemPainelCriaOProprio) {
    ServidorWS s([](SessaoServidor& ss) {
        ss.ler();
        ss.fechar(4401, "");
    });
    // Built directly and without a panel, to check that the agent makes one itself and keeps it up
    // to date.
    Agente a({s.url(), "t"}, {.capturar = semCaptura()}, {.tempos = teste::temposDeTeste()},
             {.esperaMin = 10ms, .esperaMax = 80ms});
    // Runs on the test's own thread with a context that nobody cancels, so it returns because the
    // server closes with 4401; a code that leads to a retry would keep it running.
    EXPECT_EQ(a.rodar(Contexto::fundo()).error(), agente::errTokenRecusado());
    ASSERT_TRUE(a.painel());
    EXPECT_EQ(a.painel()->Atual().Situacao, agente::SituacaoPosto::erro);
    EXPECT_EQ(a.painel()->Atual().Servidor, s.url());
}

}  // namespace
