#include "agente/posto/posto.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "agente/config/configuracao.hpp"
#include "agente/posto/agente.hpp"
#include "ambiente.hpp"
#include "hub/mensagem.hpp"
#include "linhas_entregues.hpp"
#include "log_teste.hpp"
#include "plataforma/arquivos.hpp"
#include "servidor_ws.hpp"

namespace {

using namespace std::chrono_literals;
using agente::CanalRecarga;
using agente::Painel;
using nucleo::Contexto;
using teste::ServidorWS;
using teste::SessaoServidor;

// Runs of the supervisor, numbered from 1: each one notes its start and its end and does what the test
// chose for its number. Waits, when it goes away, for every run that started to end.
class Rodadas {
  public:
    using Comportamento = std::function<bool(int n, const Contexto& ctx)>;
    explicit Rodadas(Comportamento c) : comportamento_(std::move(c)) {}
    ~Rodadas() {
        esperar([&] { return fins_ == inicios_; }, 30s);
    }

    agente::RodadaPosto funcao() {
        return [this](const Contexto& ctx) {
            int n = 0;
            {
                std::lock_guard<std::mutex> g(m_);
                n = ++inicios_;
                cv_.notify_all();
            }
            const bool r = comportamento_(n, ctx);
            std::lock_guard<std::mutex> g(m_);
            ++fins_;
            resultados_.push_back(r);
            cv_.notify_all();
            return r;
        };
    }
    bool esperarInicios(int n, std::chrono::milliseconds limite = 10s) {
        return esperar([&] { return inicios_ >= n; }, limite);
    }
    bool esperarFins(int n) {
        return esperar([&] { return fins_ >= n; });
    }
    int inicios() {
        std::lock_guard<std::mutex> g(m_);
        return inicios_;
    }
    // What the runs returned, in the order they ended.
    std::vector<bool> resultados() {
        std::lock_guard<std::mutex> g(m_);
        return resultados_;
    }

  private:
    bool esperar(const std::function<bool()>& pronto, std::chrono::milliseconds limite = 10s) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, limite, pronto);
    }

    Comportamento comportamento_;
    std::mutex m_;
    std::condition_variable cv_;
    int inicios_ = 0, fins_ = 0;
    std::vector<bool> resultados_;
};

// The supervisor on a task of its own under a service context that the test cancels; it waits for its run
// `prazoRodada` when the service ends.
class SupervisorRodando {
  public:
    explicit SupervisorRodando(Rodadas& rodadas, nucleo::Duracao prazoRodada = 10s)
        : servico_(Contexto::comCancelamento(Contexto::fundo())),
          fim_(std::async(std::launch::async, [this, r = rodadas.funcao(), prazoRodada] {
              agente::supervisionarPosto(servico_.first, recarga, r, prazoRodada);
          })) {}
    ~SupervisorRodando() { parar(); }

    // Cancels the service context; true when the supervisor returned.
    bool parar() {
        servico_.second();
        return fim_.wait_for(10s) == std::future_status::ready;
    }

    CanalRecarga recarga;

  private:
    std::pair<Contexto, nucleo::Cancelador> servico_;
    std::future<void> fim_;
};

// A one-shot gate between the test and a server script or a fake run.
class Portao {
  public:
    void abrir() {
        std::lock_guard<std::mutex> g(m_);
        aberto_ = true;
        cv_.notify_all();
    }
    // Bounded, so that a failed test never leaves a server script waiting forever.
    void esperar() {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait_for(g, 10s, [&] { return aberto_; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool aberto_ = false;
};

TEST(CanalRecarga, UmaVagaQueNuncaEspera) {
    CanalRecarga canal(1ms);
    canal.oferecer();
    canal.oferecer();
    EXPECT_TRUE(canal.receber(Contexto::fundo()));
    auto [curto, cancelar] = Contexto::comPrazo(Contexto::fundo(), 50ms);
    EXPECT_FALSE(canal.receber(curto)) << "a segunda oferta devia ter sido descartada";

    // A signal offered while the receiver waits wakes it.
    auto recebido = std::async(std::launch::async, [&] { return canal.receber(Contexto::fundo()); });
    canal.oferecer();
    EXPECT_TRUE(recebido.get());

    // An ended context wins over a waiting signal, which stays for the next receiver.
    canal.oferecer();
    auto [fim, encerrar] = Contexto::comCancelamento(Contexto::fundo());
    encerrar();
    EXPECT_FALSE(canal.receber(fim));
    EXPECT_TRUE(canal.receber(Contexto::fundo()));
}

// A storm of requests reloads at most once per interval: the signal offered right after one was taken
// waits in the slot for the interval's end, and stays there for a receiver that gives up sooner.
TEST(CanalRecarga, SinaisEspacadosPeloIntervalo) {
    CanalRecarga canal(1h);
    canal.oferecer();
    EXPECT_TRUE(canal.receber(Contexto::fundo()));
    canal.oferecer();
    auto [curto, cancelar] = Contexto::comPrazo(Contexto::fundo(), 50ms);
    EXPECT_FALSE(canal.receber(curto)) << "o segundo sinal veio antes do intervalo";
}

TEST(Supervisor, FalsoEsperaARecargaEVerdadeiroRodaDeNovo) {
    Rodadas rodadas([](int n, const Contexto& ctx) {
        if (n <= 2) return n == 2;  // the first asks to wait, the second to run again
        ctx.esperarCancelamento();
        return true;
    });
    SupervisorRodando s(rodadas);
    // Gives a wrong restart the chance to show; a right supervisor never starts one.
    EXPECT_FALSE(rodadas.esperarInicios(2, 200ms)) << "depois de falso só uma recarga roda de novo";
    s.recarga.oferecer();
    ASSERT_TRUE(rodadas.esperarInicios(3));
    EXPECT_TRUE(s.parar());
    ASSERT_TRUE(rodadas.esperarFins(3));
    EXPECT_EQ(rodadas.resultados(), (std::vector<bool>{false, true, true}));
}

TEST(Supervisor, DuasOfertasAntesDeTomarUmaReiniciamUmaVez) {
    teste::LogTeste log;
    Portao primeiraCancelada, liberarPrimeira;
    Rodadas rodadas([&](int n, const Contexto& ctx) {
        ctx.esperarCancelamento();
        if (n == 1) {
            primeiraCancelada.abrir();
            liberarPrimeira.esperar();
        }
        return true;
    });
    SupervisorRodando s(rodadas);
    ASSERT_TRUE(rodadas.esperarInicios(1));
    s.recarga.oferecer();
    primeiraCancelada.esperar();
    // The supervisor waits for the first run to return; meanwhile two more offers come.
    s.recarga.oferecer();
    s.recarga.oferecer();
    liberarPrimeira.abrir();
    ASSERT_TRUE(rodadas.esperarInicios(3));
    ASSERT_TRUE(log.esperar("configuração recarregada", 2));
    EXPECT_TRUE(s.parar());
    EXPECT_EQ(rodadas.inicios(), 3) << "uma recarga pendente, não duas";
    EXPECT_EQ(log.comPrefixo("configuração recarregada").size(), 2u);
}

// The service's end cancels the run and the supervisor waits for it, but only up to its deadline: a run
// that does not let go is named in the log and left to the process, which joins it once it ends.
TEST(Supervisor, ParadaDoServicoEsperaARodadaAteOPrazo) {
    struct Caso {
        const char* nome;
        bool ignoraOContexto;
        std::vector<std::string> linhasDeParada;
    };
    const Caso casos[] = {
        {"rodada que obedece", false, {}},
        {"rodada que ignora o contexto",
         true,
         {"parada: a rodada do posto não terminou em 50ms; a parada segue sem esperar"}},
    };
    for (const Caso& c : casos) {
        teste::LogTeste log;
        Portao liberar;
        Rodadas rodadas([&](int, const Contexto& ctx) {
            if (!c.ignoraOContexto) ctx.esperarCancelamento();
            liberar.esperar();
            return true;
        });
        if (!c.ignoraOContexto) liberar.abrir();
        {
            SupervisorRodando s(rodadas, 50ms);
            ASSERT_TRUE(rodadas.esperarInicios(1)) << c.nome;
            EXPECT_TRUE(s.parar()) << c.nome << ": o supervisor devia voltar no prazo";
            EXPECT_EQ(rodadas.resultados().size(), c.ignoraOContexto ? 0u : 1u)
                << c.nome << ": a parada devia esperar só a rodada que obedece";
        }
        EXPECT_EQ(log.comPrefixo("parada: "), c.linhasDeParada) << c.nome;
        liberar.abrir();
        ASSERT_TRUE(rodadas.esperarFins(1)) << c.nome;
        EXPECT_EQ(rodadas.inicios(), 1) << c.nome;
        EXPECT_TRUE(teste::esperarLinhasEntreguesTerminarem()) << c.nome;
    }
}

// A station under a temporary program-data folder, with a built-in server that refuses connections and
// short waits. Runs go through `rodarPosto`, each awaited when the test ends.
class Posto : public ::testing::Test {
  protected:
    Posto()
        : programData_("ProgramData", plataforma::textoCaminho(pasta_.caminho())),
          painel(std::make_shared<Painel>()),
          rodadas([this](int, const Contexto& ctx) { return agente::rodarPosto(ctx, painel, opcoes); }) {
        opcoes.capturar = [](const Contexto&) -> nucleo::Resultado<agente::PNGCapturado> {
            return nucleo::falha(nucleo::Erro("sem leitor neste teste"));
        };
        // Port 1 on loopback: nobody listens, so a run that wrongly falls back to it never leaves the
        // machine.
        opcoes.servidorPadrao = "ws://127.0.0.1:1/biometria/agente";
        opcoes.esperaMin = 10ms;
        opcoes.esperaMax = 80ms;
        opcoes.tempos = {.abertura = 2s, .escrita = 2s, .intervaloPing = 30s, .prazoPong = 30s};
    }

    static void gravar(const std::string& url, const std::string& token) {
        ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), url, token));
    }
    static agente::ConfigPosto lido() {
        auto r = agente::lerConfigPosto(agente::caminhoConfigPosto());
        EXPECT_TRUE(r) << r.error().mensagem();
        return r.value_or(agente::ConfigPosto{});
    }

  private:
    apoio::PastaTemporaria pasta_;
    apoio::AmbienteTemporario programData_;

  protected:
    teste::LogTeste log;
    std::shared_ptr<Painel> painel;
    agente::OpcoesPosto opcoes;
    Rodadas rodadas;
};

// What the fake server saw: one entry per event, to wait for and compare.
class Eventos {
  public:
    void anotar(std::string e) {
        std::lock_guard<std::mutex> g(m_);
        v_.push_back(std::move(e));
        cv_.notify_all();
    }
    bool esperar(std::size_t n) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, 10s, [&] { return v_.size() >= n; });
    }
    std::vector<std::string> lista() {
        std::lock_guard<std::mutex> g(m_);
        return v_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> v_;
};

// The biometric server of these tests. Notes each connection's opening ("parear", or "ola " and the
// token) and how each kept session ended ("derrubada": dropped without a close frame); answers pairing
// with the code `codigo` and, once the test opens `mandarToken`, the token "tk-novo"; closes a session
// with the status that `fechar` gives for its opening, or keeps it open when that is 0.
class ServidorBiometria {
  public:
    using Fechar = std::function<std::uint16_t(const std::string& abertura)>;
    explicit ServidorBiometria(
        std::string codigo = "482913", Fechar fechar = [](const std::string&) -> std::uint16_t { return 0; })
        : codigo_(std::move(codigo)),
          fechar_(std::move(fechar)),
          ws_([this](SessaoServidor& ss) { atender(ss); }) {}

    std::string url(const std::string& caminho = "/agente") const { return ws_.url(caminho); }
    int conexoes() const { return ws_.conexoes(); }

    Eventos eventos;
    Portao mandarToken;

  private:
    void atender(SessaoServidor& ss) {
        const std::string abertura = aberturaDe(hub::decodificar(ss.ler().value_or("")));
        eventos.anotar(abertura);
        if (abertura == "parear") {
            ss.enviar(R"({"tipo":"codigo","codigo":")" + codigo_ + "\"}");
            mandarToken.esperar();
            ss.enviar(R"({"tipo":"pareado","token":"tk-novo"})");
            ss.ler();
        } else if (const std::uint16_t status = fechar_(abertura); status != 0) {
            ss.fechar(status, "");
        } else {
            while (ss.ler()) {
            }
            eventos.anotar(ss.fechamentoRecebido ? "fechada" : "derrubada");
        }
    }

    // The opening as noted: "parear", "ola " and the token, or any other message in its JSON form
    // ("ilegível" when it does not read).
    static std::string aberturaDe(const nucleo::Resultado<hub::Mensagem>& m) {
        if (!m) return "ilegível";
        if (m->Tipo == hub::TipoMensagem::ola) return "ola " + m->Token;
        if (m->Tipo == hub::TipoMensagem::parear) return "parear";
        return hub::codificar(*m).value_or("");
    }

    std::string codigo_;
    Fechar fechar_;
    ServidorWS ws_;  // last: its sessions end before the rest goes
};

// Waits until the panel shows `situacao`; false after ten seconds. The panel has no signal of its own.
bool esperarSituacao(const Painel& painel, agente::SituacaoPosto situacao) {
    for (int i = 0; i < 1000; ++i) {
        if (painel.Atual().Situacao == situacao) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(Posto, SemArquivoVinculaComOServidorPadraoGuardaOTokenSemURLEConecta) {
    ServidorBiometria s;
    opcoes.servidorPadrao = s.url("/biometria/agente");
    ASSERT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
    SupervisorRodando sup(rodadas);

    ASSERT_TRUE(log.esperar("aguardando vínculo em Postos de biometria"));
    EXPECT_EQ(painel->Atual().Situacao, agente::SituacaoPosto::aguardandoVinculo);
    EXPECT_EQ(painel->Atual().Codigo, "482913");
    s.mandarToken.abrir();
    ASSERT_TRUE(s.eventos.esperar(2));
    EXPECT_EQ(s.eventos.lista(), (std::vector<std::string>{"parear", "ola tk-novo"}));
    ASSERT_TRUE(esperarSituacao(*painel, agente::SituacaoPosto::online));
    EXPECT_EQ(painel->Atual().Servidor, s.url("/biometria/agente"));
    const auto config = lido();
    EXPECT_EQ(config.url, "") << "o arquivo guarda a URL como estava, não a resolvida";
    EXPECT_EQ(config.token, "tk-novo");
    EXPECT_EQ(log.comPrefixo("computador vinculado").size(), 1u);
    EXPECT_TRUE(log.comPrefixo("configuração ilegível").empty()) << "arquivo ausente não é ilegível";

    EXPECT_TRUE(sup.parar());
    ASSERT_TRUE(s.eventos.esperar(3));
    EXPECT_EQ(s.eventos.lista().back(), "derrubada");
}

TEST_F(Posto, Recusa4401ApagaOTokenMantemAURLEVinculaDeNovoSemRecarga) {
    ServidorBiometria s("111222",
                        [](const std::string& a) -> std::uint16_t { return a == "ola tk-velho" ? 4401 : 0; });
    const std::string url = " " + s.url() + " ";  // kept in the file exactly as written
    gravar(url, "tk-velho");
    SupervisorRodando sup(rodadas);

    ASSERT_TRUE(log.esperar("aguardando vínculo em Postos de biometria"));
    EXPECT_EQ(painel->Atual().Codigo, "111222");
    const auto limpo = lido();
    EXPECT_EQ(limpo.url, url);
    EXPECT_EQ(limpo.token, "");
    EXPECT_EQ(log.comPrefixo("posto desativado no Tavrino"),
              std::vector<std::string>{"posto desativado no Tavrino: vinculando de novo"});

    s.mandarToken.abrir();
    ASSERT_TRUE(s.eventos.esperar(3));
    EXPECT_EQ(s.eventos.lista(), (std::vector<std::string>{"ola tk-velho", "parear", "ola tk-novo"}));
    EXPECT_EQ(lido().url, url);
    EXPECT_EQ(lido().token, "tk-novo");
    EXPECT_EQ(rodadas.resultados(), std::vector<bool>{true});
    EXPECT_TRUE(log.comPrefixo("configuração recarregada").empty());
}

// A configuration stored while the session ran (as "configurar" does) survives the refusal of the old
// token: the next run uses it instead of pairing.
TEST_F(Posto, Recusa4401GuardaOQueFoiConfiguradoDuranteASessao) {
    std::string url;
    ServidorBiometria s("482913", [&](const std::string& a) -> std::uint16_t {
        if (a != "ola tk-velho") return 0;
        gravar(url + "?nova", "tk-do-admin");
        return 4401;
    });
    url = s.url();
    gravar(url, "tk-velho");
    SupervisorRodando sup(rodadas);

    ASSERT_TRUE(s.eventos.esperar(2));
    EXPECT_EQ(s.eventos.lista(), (std::vector<std::string>{"ola tk-velho", "ola tk-do-admin"}));
    EXPECT_EQ(lido().url, url + "?nova");
    EXPECT_EQ(lido().token, "tk-do-admin");
    EXPECT_EQ(rodadas.resultados(), std::vector<bool>{true});
}

TEST_F(Posto, OutraInstancia4409FicaEmErroAteARecarga) {
    std::atomic<int> sessoes{0};
    ServidorBiometria s("482913",
                        [&](const std::string&) -> std::uint16_t { return sessoes++ == 0 ? 4409 : 0; });
    gravar(s.url(), "tk-1");
    SupervisorRodando sup(rodadas);

    ASSERT_TRUE(rodadas.esperarFins(1));
    EXPECT_EQ(rodadas.resultados(), std::vector<bool>{false});
    EXPECT_EQ(painel->Atual().Situacao, agente::SituacaoPosto::erro);
    EXPECT_EQ(painel->Atual().Detalhe,
              "outra instância do agente conectou com o mesmo token e assumiu o posto (4409)");
    EXPECT_EQ(lido().token, "tk-1") << "4409 não apaga o token";
    EXPECT_EQ(rodadas.inicios(), 1);
    EXPECT_EQ(log.comPrefixo("posto parado"),
              std::vector<std::string>{"posto parado até a configuração ser recarregada: outra instância do "
                                       "agente conectou com o mesmo token e assumiu o posto (4409)"});

    sup.recarga.oferecer();
    ASSERT_TRUE(s.eventos.esperar(2));
    EXPECT_EQ(s.eventos.lista(), (std::vector<std::string>{"ola tk-1", "ola tk-1"}));
    EXPECT_TRUE(esperarSituacao(*painel, agente::SituacaoPosto::online));
}

TEST_F(Posto, RecargaDuranteASessaoDerrubaAConexaoERelêOArquivo) {
    ServidorBiometria s;
    gravar(s.url(), "tk-1");
    SupervisorRodando sup(rodadas);
    ASSERT_TRUE(s.eventos.esperar(1));

    gravar(s.url(), "tk-2");
    sup.recarga.oferecer();
    ASSERT_TRUE(s.eventos.esperar(3));
    auto lista = s.eventos.lista();
    std::sort(lista.begin() + 1, lista.end());  // the drop and the new session race each other
    EXPECT_EQ(lista, (std::vector<std::string>{"ola tk-1", "derrubada", "ola tk-2"}));
    EXPECT_EQ(log.comPrefixo("configuração recarregada").size(), 1u);
    EXPECT_EQ(rodadas.resultados(), std::vector<bool>{true});
    EXPECT_TRUE(log.esperar("conectado a ", 2));
}

TEST_F(Posto, VinculoQueNaoSePodeGuardarPara) {
    ServidorBiometria s;
    s.mandarToken.abrir();
    opcoes.servidorPadrao = s.url();
    // A folder where the station file should be: it can be neither read nor replaced.
    std::filesystem::create_directories(agente::caminhoConfigPosto() / "ocupado");
    SupervisorRodando sup(rodadas);

    ASSERT_TRUE(rodadas.esperarFins(1));
    EXPECT_EQ(rodadas.resultados(), std::vector<bool>{false});
    EXPECT_EQ(s.eventos.lista(), std::vector<std::string>{"parear"});
    EXPECT_EQ(log.comPrefixo("configuração ilegível, vinculando de novo: ").size(), 1u);
    const auto naoSalvo = log.comPrefixo("não foi possível salvar o vínculo: ");
    ASSERT_EQ(naoSalvo.size(), 1u);
    EXPECT_TRUE(log.comPrefixo("computador vinculado").empty());
    EXPECT_EQ(painel->Atual().Situacao, agente::SituacaoPosto::erro);
    EXPECT_FALSE(painel->Atual().Detalhe.empty());
    EXPECT_EQ("não foi possível salvar o vínculo: " + painel->Atual().Detalhe, naoSalvo[0]);
    EXPECT_EQ(rodadas.inicios(), 1);
}

// The service's own supervisor: an address that cannot be used stops the station until a reload, and
// stopping the service ends it.
TEST_F(Posto, ManterAgenteSemEnderecoUtilizavelEsperaARecarga) {
    ServidorBiometria s;
    gravar("http://127.0.0.1:1/agente", "tk-1");
    auto [servico, pararServico] = Contexto::comCancelamento(Contexto::fundo());
    CanalRecarga recarga;
    auto fim = std::async(std::launch::async,
                          [&, servico = servico] { agente::manterAgente(servico, painel, recarga, opcoes); });

    ASSERT_TRUE(esperarSituacao(*painel, agente::SituacaoPosto::semConfiguracao));
    EXPECT_EQ(painel->Atual().Detalhe,
              "instalação sem endereço do servidor: baixe o conector de novo no site do Tavrino Didora");
    EXPECT_EQ(s.conexoes(), 0);

    gravar(s.url(), "tk-1");
    recarga.oferecer();
    ASSERT_TRUE(s.eventos.esperar(1));
    EXPECT_EQ(s.eventos.lista(), std::vector<std::string>{"ola tk-1"});

    pararServico();
    ASSERT_EQ(fim.wait_for(10s), std::future_status::ready);
    // The run ends with the service context: its connection goes.
    ASSERT_TRUE(s.eventos.esperar(2));
    EXPECT_EQ(s.eventos.lista().back(), "derrubada");
}

// The station's own minimum grade, from the station file: a request that asks for none is answered only
// with a frame that reaches it, as it always was on the wire (no grade keys). The grade of a fake frame is
// its first byte.
TEST_F(Posto, QualidadeMinimaDoArquivoValeParaPedidosSemMinima) {
    std::promise<std::string> resposta;
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
        resposta.set_value(ss.ler().value_or(""));
        while (ss.ler()) {
        }
    });
    gravar(s.url(), "tk-1");
    ASSERT_TRUE(agente::salvarQualidadeMinimaDoPosto(agente::caminhoConfigPosto(), 60));
    std::atomic<int> capturas = 0;
    opcoes.capturar = [&capturas](const Contexto&) -> nucleo::Resultado<agente::PNGCapturado> {
        const std::uint8_t nota = capturas++ == 0 ? 20 : 70;
        return agente::PNGCapturado{{nota}, 500, 1};
    };
    opcoes.qualidade = std::make_shared<agente::QualidadeCapturas>(
        [](const agente::PNGCapturado& p) -> nucleo::Resultado<motor::Qualidade> {
            return motor::Qualidade{.Nota = p.PNG.at(0), .Minucias = p.PNG.at(0) / 2};
        });
    SupervisorRodando sup(rodadas);
    auto lida = resposta.get_future();
    ASSERT_EQ(lida.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(lida.get(), R"({"tipo":"captura","pedido_id":"p1","imagem_png":"Rg==","dpi":500})"
                          "\n");
    EXPECT_EQ(capturas, 2);
    EXPECT_EQ(log.comPrefixo("pedido p1: qualidade 20 (ruim), 10 minúcias, abaixo da mínima 60").size(), 1u);
    EXPECT_TRUE(log.esperar("pedido p1: qualidade 70 (regular), 35 minúcias"));
}

}  // namespace
