#include "nucleo/linhas_proprias.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <optional>
#include <thread>

#include "linhas_entregues.hpp"
#include "log_teste.hpp"

using namespace nucleo;
using namespace std::chrono_literals;

namespace {

// Work that notices its stop only when the test lets it: it holds on past its context's end until
// `soltar`, as a driver that ignores a cancellation for a while.
class TrabalhoTeimoso {
  public:
    std::function<void(const Contexto&)> corpo() {
        return [this](const Contexto& ctx) {
            ctx.esperarCancelamento();
            std::unique_lock<std::mutex> g(m_);
            cancelado_ = true;
            cv_.notify_all();
            cv_.wait_for(g, 30s, [&] { return solto_; });
        };
    }
    void soltar() {
        std::lock_guard<std::mutex> g(m_);
        solto_ = true;
        cv_.notify_all();
    }
    bool esperarCancelamento() {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, 10s, [&] { return cancelado_; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool cancelado_ = false, solto_ = false;
};

TEST(LinhasProprias, PararEncerraOContextoEEsperaCadaUma) {
    teste::LogTeste log;
    std::atomic<int> terminadas{0};
    auto guardado = std::make_shared<int>(0);
    const std::weak_ptr<int> fraco = guardado;
    {
        LinhasProprias dono(10s);
        for (int i = 0; i < 3; ++i)
            dono.iniciar("a tarefa", Contexto::fundo(), [&terminadas, guardado](const Contexto& ctx) {
                ctx.esperarCancelamento();
                ++terminadas;
            });
        guardado.reset();
        EXPECT_TRUE(dono.parar());
        EXPECT_EQ(terminadas, 3) << "parar voltou antes de alguma terminar";
        EXPECT_TRUE(fraco.expired()) << "o que o trabalho guardava sobreviveu à parada";
        // A thread started after a stop belongs to the next one: here the destructor's.
        dono.iniciar("a tarefa", Contexto::fundo(), [&terminadas](const Contexto& ctx) {
            ctx.esperarCancelamento();
            ++terminadas;
        });
    }
    EXPECT_EQ(terminadas, 4);
    EXPECT_TRUE(log.linhas().empty());
    EXPECT_TRUE(linhasAindaRodando().empty());
}

TEST(LinhasProprias, OFimDoPaiEncerraALinhaSemParar) {
    auto [pai, encerrarPai] = Contexto::comCancelamento(Contexto::fundo());
    LinhasProprias dono(10s);
    std::promise<std::optional<Erro>> motivo;
    dono.iniciar("a tarefa", pai, [&motivo](const Contexto& ctx) {
        ctx.esperarCancelamento();
        motivo.set_value(ctx.erro());
    });
    encerrarPai();
    auto visto = motivo.get_future();
    ASSERT_EQ(visto.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(visto.get(), errCancelado());
}

// A thread that holds on past the deadline is named in the log and handed over to the process, which
// joins it once it has ended.
TEST(LinhasProprias, AQueNaoTerminaNoPrazoVaiParaOProcessoEOLogDiz) {
    teste::LogTeste log;
    TrabalhoTeimoso teimoso;
    std::atomic<bool> rapidaTerminou{false};
    {
        LinhasProprias dono(20ms);
        dono.iniciar("a leitura presa", Contexto::fundo(), teimoso.corpo());
        dono.iniciar("a tarefa rápida", Contexto::fundo(), [&](const Contexto& ctx) {
            ctx.esperarCancelamento();
            rapidaTerminou = true;
        });
        EXPECT_FALSE(dono.parar());
        EXPECT_TRUE(rapidaTerminou);
        EXPECT_TRUE(teimoso.esperarCancelamento()) << "a parada devia ter cancelado o contexto";
    }
    EXPECT_EQ(log.linhas(), (std::vector<std::string>{
                                "parada: a leitura presa não terminou em 20ms; a parada segue sem esperar"}));
    EXPECT_EQ(linhasAindaRodando(), (std::vector<std::string>{"a leitura presa"}));
    teimoso.soltar();
    EXPECT_TRUE(teste::esperarLinhasEntreguesTerminarem());
    EXPECT_EQ(fimDoProcesso(7), 7);
}

TEST(LinhasProprias, FimDoProcessoParaAsLinhasDoProcesso) {
    std::promise<void> parou;
    linhasDoProcesso().iniciar("a limpeza", Contexto::fundo(), [&parou](const Contexto& ctx) {
        ctx.esperarCancelamento();
        parou.set_value();
    });
    EXPECT_EQ(fimDoProcesso(0), 0);
    EXPECT_EQ(parou.get_future().wait_for(0s), std::future_status::ready);
}

// With a thread of its still running, the process ends at once with the code it was given, saying why.
TEST(LinhasPropriasDeathTest, FimDoProcessoComLinhaRodandoSaiNaHora) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TrabalhoTeimoso teimoso;
    {
        LinhasProprias dono(1ms);
        dono.iniciar("a leitura presa", Contexto::fundo(), teimoso.corpo());
    }
    EXPECT_EXIT(fimDoProcesso(3), testing::ExitedWithCode(3),
                "fim do processo com a leitura presa ainda rodando: saída imediata");
    teimoso.soltar();
    EXPECT_TRUE(teste::esperarLinhasEntreguesTerminarem());
}

}  // namespace
