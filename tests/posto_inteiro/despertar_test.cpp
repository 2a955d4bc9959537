// The service after the computer's sleep: logind announces the wake-up while the station's link is dead
// unnoticed. The station connects again at once, where the keep-alive would have given the session up
// only after its ping (every 30 s) had gone 30 s without a pong.
#include "posto_com_logind.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoComLogind;

TEST_F(PostoComLogind, AcordarReconectaSemEsperarOKeepAlive) {
    calarServidor();
    logind->prepararSono(true);
    EXPECT_TRUE(node->esperar("sessao", 1s).empty()) << "a ida para a suspensão não reconecta";
    logind->prepararSono(false);
    // Well within the keep-alive's first ping.
    ASSERT_FALSE(node->esperar("sessao", 20s).empty()) << "o posto não reconectou ao acordar\n" << fimDoLog();
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
    const std::string registro = log();
    EXPECT_NE(registro.find(" o computador voltou da suspensão: reconectando ao servidor agora\n"),
              std::string::npos)
        << fimDoLog();
    EXPECT_EQ(registro.find("tempo esgotado"), std::string::npos) << "quem percebeu foi o keep-alive\n"
                                                                  << fimDoLog();
    EXPECT_EQ(capturar("depois-de-acordar"), "depois-de-acordar");
}

}  // namespace
