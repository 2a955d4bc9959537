#include "agente/bandeja/executar_bandeja.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ambiente.hpp"
#include "plataforma/chamado.hpp"
#include "plataforma/instancia_unica.hpp"
#include "processo_falso.hpp"

namespace {

// A session folder of the test's own, and a service that counts how often the tray asked it.
class ExecutarBandeja : public ::testing::Test {
#ifndef _WIN32
    apoio::PastaTemporaria pasta_;
    apoio::AmbienteTemporario runtime_{"XDG_RUNTIME_DIR", pasta_.caminho().string()};
#endif
  protected:
    apoio::ProcessoFalso processo;
    int consultas = 0;
    agente::ServicoLocal servico{.estado =
                                     [this] {
                                         ++consultas;
                                         return agente::Estado{};
                                     },
                                 .diagnostico = nullptr,
                                 .testarLeitura = nullptr,
                                 .pacoteSuporte = nullptr};
};

TEST_F(ExecutarBandeja, SegundaBandejaNaMesmaSessaoAvisaESaiSemErro) {
    const plataforma::InstanciaUnica primeira(agente::nomeInstanciaBandeja);
    ASSERT_TRUE(primeira.unica());
    for (const auto aoIniciar : {agente::AoIniciar::SoIcone, agente::AoIniciar::AbrirPainel})
        EXPECT_TRUE(agente::executarBandeja(processo, servico, aoIniciar));
    const std::string aviso =
        "O Vestrio já está aberto.\n\nClique no ícone perto do relógio (talvez escondido na setinha ^) para "
        "ver o status.";
    EXPECT_EQ(processo.mensagens, (std::vector<std::string>{aviso, aviso}));
    EXPECT_EQ(consultas, 0);
}

TEST_F(ExecutarBandeja, LancadorDoPainelChamaABandejaQueOuveSemAbrirOutra) {
    plataforma::Chamado bandeja(agente::nomeChamadoPainel);
    EXPECT_TRUE(agente::abrirPainelPelaBandeja(processo, servico));
    EXPECT_TRUE(bandeja.esperar());
    EXPECT_TRUE(processo.mensagens.empty());
    EXPECT_EQ(consultas, 0);
}

// A burst of wake-ups from the same user opens the panel once; the next opening waits for the interval
// on the tray's clock, which stands still here until the test moves it. Every wake-up is heard on the
// one listening thread: each reads the clock once, which is how the test knows it was heard.
TEST_F(ExecutarBandeja, RajadaDeChamadasAbreOPainelUmaVezPorIntervalo) {
    plataforma::Chamado chamado(agente::nomeChamadoPainel);
    std::mutex mu;
    std::condition_variable lido;
    int leituras = 0, aberturas = 0;
    std::chrono::steady_clock::time_point agora{};
    std::thread ouvinte([&] {
        agente::ouvirPedidosDePainel(
            chamado,
            [&] {
                std::lock_guard trava(mu);
                ++aberturas;
            },
            [&] {
                std::lock_guard trava(mu);
                ++leituras;
                lido.notify_all();
                return agora;
            });
    });
    // One wake-up, heard.
    const auto chamarEEsperar = [&] {
        std::unique_lock trava(mu);
        const int antes = leituras;
        trava.unlock();
        ASSERT_TRUE(plataforma::chamar(agente::nomeChamadoPainel).has_value());
        trava.lock();
        lido.wait(trava, [&] { return leituras > antes; });
    };
    // The openings so far: one more wake-up, at the same time, is heard only after the one before it was
    // handled (opened or dropped), and drops itself.
    const auto abertas = [&] {
        chamarEEsperar();
        std::lock_guard trava(mu);
        return aberturas;
    };
    for (int i = 0; i < 300; ++i)
        chamarEEsperar();
    EXPECT_EQ(abertas(), 1);
    const auto avancar = [&](std::chrono::steady_clock::duration d) {
        std::lock_guard trava(mu);
        agora += d;
    };
    avancar(agente::intervaloEntrePedidosDePainel - std::chrono::milliseconds(1));
    chamarEEsperar();
    EXPECT_EQ(abertas(), 1) << "antes do intervalo";
    avancar(std::chrono::milliseconds(1));
    chamarEEsperar();
    EXPECT_EQ(abertas(), 2) << "passado o intervalo";
    chamado.encerrar();
    ouvinte.join();
}

}  // namespace
