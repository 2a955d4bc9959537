// The service after the computer's sleep: logind announces the wake-up while the station's link is dead
// unnoticed. The station connects again at once, where the keep-alive would have given the session up
// only after its ping (every 30 s) had gone 30 s without a pong.
#include <filesystem>
#include <fstream>
#include <set>

#include "posto_com_logind.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoComLogind;

// The processes the service has started and that still run: its readers' process, once it has read.
std::set<std::string> filhosDe(pid_t pid) {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& tarefa :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(tarefa.path() / "children");
        for (std::string filho; f >> filho;)
            r.insert(filho);
    }
    return r;
}

// The readers' process idle from the capture before the sleep is let go of on waking: a driver may hold
// readers that went away meanwhile.
TEST_F(PostoComLogind, AcordarReconectaSemEsperarOKeepAlive) {
    EXPECT_EQ(capturar("antes-de-dormir"), "antes-de-dormir");
    const std::set<std::string> antes = filhosDe(servico->pid());
    ASSERT_EQ(antes.size(), 1u) << "o serviço deveria ter o processo dos leitores da leitura";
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
    for (const std::string& filho : filhosDe(servico->pid()))
        EXPECT_FALSE(antes.contains(filho)) << "o processo dos leitores de antes da suspensão continuou";
    EXPECT_EQ(capturar("depois-de-acordar"), "depois-de-acordar");
}

}  // namespace
