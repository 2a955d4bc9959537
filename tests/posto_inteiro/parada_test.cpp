// The service stopped (SIGTERM, as systemd stops it) while a capture waits for the finger on the virtual
// reader: the stop cancels the capture and waits for it, the service logs its stop and ends with 0, and a
// sanitizer build notices nothing at exit.
#include <thread>

#include "posto_de_teste.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoOnline;

TEST_F(PostoOnline, ParadaComCapturaEsperandoODedo) {
    node->comando("capturar parada-1");
    const std::string recebido = " pedido parada-1: recebido, aguardando o dedo\n";
    for (int i = 0; i < 200 && log().find(recebido) == std::string::npos; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_NE(log().find(recebido), std::string::npos) << fimDoLog();
    std::this_thread::sleep_for(1s);  // the capture reaches the reader
    ASSERT_EQ(log().find(" pedido parada-1: leitura falhou: "), std::string::npos) << fimDoLog();

    servico->sinal(SIGTERM);
    const auto r = servico->esperar(20s);
    servico.reset();
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("Sanitizer"), std::string::npos) << r.erros;
    const std::string tudo = log();
    EXPECT_TRUE(tudo.ends_with(" serviço parado\n")) << fimDoLog();
    const auto falhou = tudo.find(" pedido parada-1: leitura falhou: ");
    EXPECT_NE(falhou, std::string::npos) << "a parada devia cancelar a captura\n" << fimDoLog();
    EXPECT_LT(falhou, tudo.rfind(" serviço parado\n")) << fimDoLog();
    EXPECT_EQ(tudo.find(" parada: "), std::string::npos) << "o leitor virtual obedece ao cancelamento\n"
                                                         << fimDoLog();
    EXPECT_TRUE(agente::lerConfigPosto(agente::caminhoConfigPosto()).has_value());
}

}  // namespace
