#include "agente/bandeja/executar_bandeja.hpp"

#include <gtest/gtest.h>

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

}  // namespace
