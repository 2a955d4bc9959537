// What an answered capture leaves in the service's state, as the tray and the panel read it: the time of
// the reading, then, off the reply's path, its grade and the reader that took it.
#include <thread>

#include "agente/api/cliente_local.hpp"
#include "posto_de_teste.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoOnline;

TEST_F(PostoOnline, LeituraDeixaNotaELeitorNoEstado) {
    EXPECT_TRUE(agente::novoClienteLocal().Estado().Leitor.empty()) << "nenhuma leitura ainda";
    ASSERT_EQ(capturar("nota-1"), "nota-1") << fimDoLog();
    agente::Estado estado;
    for (int i = 0; i < 100; ++i) {
        estado = agente::novoClienteLocal().Estado();
        if (estado.Qualidade && !estado.Leitor.empty()) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(estado.Leituras, 1);
    EXPECT_TRUE(estado.UltimaLeitura.has_value());
    ASSERT_TRUE(estado.Qualidade.has_value()) << fimDoLog();
    EXPECT_GE(*estado.Qualidade, 0);
    EXPECT_LE(*estado.Qualidade, 100);
    EXPECT_FALSE(estado.Classificacao.empty());
    EXPECT_TRUE(estado.Leitor.starts_with("libfprint virtual_image")) << estado.Leitor;
}

}  // namespace
