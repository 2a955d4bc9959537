#include "agente/bandeja/executar_bandeja.hpp"

#include <gtest/gtest.h>

#include "ambiente.hpp"
#include "plataforma/instancia_unica.hpp"
#include "processo_falso.hpp"

namespace {

TEST(ExecutarBandeja, SegundaBandejaNaMesmaSessaoAvisaESaiSemErro) {
#ifndef _WIN32
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario runtime("XDG_RUNTIME_DIR", pasta.caminho().string());
#endif
    const plataforma::InstanciaUnica primeira(agente::nomeInstanciaBandeja);
    ASSERT_TRUE(primeira.unica());
    apoio::ProcessoFalso processo;
    int consultas = 0;
    agente::ServicoLocal servico{.estado =
                                     [&] {
                                         ++consultas;
                                         return agente::Estado{};
                                     },
                                 .diagnostico = nullptr,
                                 .testarLeitura = nullptr};
    EXPECT_TRUE(agente::executarBandeja(processo, servico));
    EXPECT_EQ(processo.mensagens, std::vector<std::string>{
                                      "O Vestrio já está aberto.\n\nClique no ícone perto do relógio (talvez "
                                      "escondido na setinha ^) para ver o status."});
    EXPECT_EQ(consultas, 0);
}

}  // namespace
