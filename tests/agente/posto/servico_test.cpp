/*
 * Runs executarServico against two fake service managers and checks the states it reports, its
 * exit code and the lines it leaves in the log file. One fake replays a fixed queue of requests on
 * the test's own thread; the other blocks until the test asks for the stop, so there the service
 * runs on a second thread. The fixture points ProgramData at a temporary folder, which holds both
 * the station configuration and the log that the tests read back.
 */
#include "agente/posto/servico.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/config/registro.hpp"
#include "agente/entrada/entrada.hpp"
#include "captura_no_leitor.hpp"
#include "linhas_entregues.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"
#include "servidor_ws.hpp"
#include "tempos_de_teste.hpp"

using namespace agente;
using plataforma::EstadoServico;
using plataforma::PedidoServico;

namespace {

// Plays the service manager: hands out the scripted requests and records the reports.
struct ConversaRoteirizada final : plataforma::ConversaServico {
    std::deque<PedidoServico> pedidos;
    std::vector<EstadoServico> relatos;
    void relatar(EstadoServico e) override { relatos.push_back(e); }
    std::optional<PedidoServico> proximoPedido() override {
        // An empty queue stands for a request channel that closed, which ends the service without
        // a stop request.
        if (pedidos.empty()) return std::nullopt;
        const PedidoServico p = pedidos.front();
        pedidos.pop_front();
        return p;
    }
};

// Plays a service manager that asks for the stop when the test says so.
class ConversaAteAParada final : public plataforma::ConversaServico {
  public:
    void relatar(EstadoServico e) override {
        std::lock_guard<std::mutex> g(m_);
        relatos_.push_back(e);
    }
    std::optional<PedidoServico> proximoPedido() override {
        std::unique_lock<std::mutex> g(m_);
        // The flag is tested under the lock and never reset, so a stop asked for before this wait
        // begins is still seen.
        cv_.wait(g, [&] { return parar_; });
        return PedidoServico::parar;
    }
    void parar() {
        std::lock_guard<std::mutex> g(m_);
        parar_ = true;
        cv_.notify_all();
    }
    std::vector<EstadoServico> relatos() {
        std::lock_guard<std::mutex> g(m_);
        return relatos_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool parar_ = false;
    std::vector<EstadoServico> relatos_;
};

class Servico : public ::testing::Test {
  protected:
    // TearDown runs before the fixture's members are destroyed, so the log destination is reset
    // while the temporary folder still exists.
    void TearDown() override { nucleo::definirDestinoLog({}); }
    apoio::PastaTemporaria pasta;
    // Has to follow pasta, whose path it takes; being destroyed first, it goes before the folder
    // does.
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
};

}  // namespace

TEST_F(Servico, RelatosDoInicioAoFimELinhasDoLog) {
    ConversaRoteirizada c;
    // The first interrogar accounts for the second rodando below and outro for no report; parar
    // gives parando, and the last interrogar must stay in the queue.
    c.pedidos = {PedidoServico::interrogar, PedidoServico::outro, PedidoServico::parar,
                 PedidoServico::interrogar};
    const plataforma::FimServico fim = executarServico(c);
    EXPECT_FALSE(fim.especifico);
    EXPECT_EQ(fim.codigo, 0u);
    const std::vector<EstadoServico> esperados = {EstadoServico::iniciando, EstadoServico::rodando,
                                                  EstadoServico::rodando, EstadoServico::parando};
    EXPECT_EQ(c.relatos, esperados);
    EXPECT_EQ(c.pedidos.size(), 1u) << "nada é lido depois do pedido de parada";

    nucleo::definirDestinoLog({});
    const std::string log = apoio::lerTexto(caminhoLog());
    EXPECT_NE(log.find(" serviço iniciado (versão 1.1.0+d9120fc)\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(" serviço parado\n")) << log;
}

TEST_F(Servico, CanalDePedidosFechadoTermina) {
    ConversaRoteirizada c;
    const plataforma::FimServico fim = executarServico(c);
    EXPECT_FALSE(fim.especifico);
    EXPECT_EQ(fim.codigo, 0u);
    // No stop was requested, so parando is never the last state reported here.
    EXPECT_EQ(c.relatos.back(), EstadoServico::rodando);
}

// Stopped while the station is online and a capture waits in a reader that does not let go: the stop
// waits for the capture only up to its deadline, says so in the log, and the service stops; the capture
// is joined by the process once it ends.
TEST_F(Servico, ParadaComCapturaPresaNoLeitorNaoEsperaAlemDoPrazo) {
    using namespace std::chrono_literals;
    teste::ServidorWS servidor([](teste::SessaoServidor& ss) {
        ss.ler();
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
        // Keeps the session open while the capture is pending.
        ss.ler();
    });
    ASSERT_TRUE(salvarConfigPosto(caminhoConfigPosto(), servidor.url(), "tk-1"));
    teste::CapturaNoLeitor leitor(true);
    OpcoesPosto opcoes;
    opcoes.capturar = leitor.funcao();
    opcoes.esperaMin = 10ms;
    opcoes.esperaMax = 80ms;
    opcoes.tempos = teste::temposDeTeste();
    // The deadlines are nested: the capture gives up at 50ms, well inside the 5s and 10s of the
    // outer waits, so only the capture's line may appear in the log.
    opcoes.prazos = {.captura = 50ms, .rodada = 5s, .supervisor = 10s};
    ConversaAteAParada conversa;
    // Declared after everything the task refers to, so on leaving the test its destructor waits
    // for the task while those objects still live.
    auto fim = std::async(std::launch::async, [&] { return executarServico(conversa, opcoes); });
    // Stopping before the capture is in the reader would leave nothing to wait for, and the
    // deadline would go untested.
    ASSERT_TRUE(leitor.esperarChamada());
    conversa.parar();
    ASSERT_EQ(fim.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(fim.get().codigo, 0u);
    EXPECT_TRUE(leitor.cancelada());
    EXPECT_FALSE(leitor.devolvida()) << "a parada devia ter seguido sem esperar o leitor";
    EXPECT_EQ(conversa.relatos(),
              (std::vector<EstadoServico>{EstadoServico::iniciando, EstadoServico::rodando,
                                          EstadoServico::parando}));

    nucleo::definirDestinoLog({});
    const std::string log = apoio::lerTexto(caminhoLog());
    EXPECT_NE(log.find(" parada: a captura do pedido p1 não terminou em 50ms; a parada segue sem esperar\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("parada: a rodada"), std::string::npos) << log;
    EXPECT_EQ(log.find("parada: o supervisor"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(" serviço parado\n")) << log;
    // The pending capture still uses the local leitor, so it is released and awaited before leitor
    // goes out of scope.
    leitor.soltar();
    EXPECT_TRUE(teste::esperarLinhasEntreguesTerminarem());
}
