// The console report of a list of checks, byte for byte.
#include <gtest/gtest.h>

#include <sstream>

#include "agente/diagnostico/verificacao.hpp"

using agente::Verificacao;

namespace {

struct CasoRelatorio {
    const char* nome;
    std::vector<Verificacao> lista;
    std::string esperado;
    int falhas;
};

}  // namespace

TEST(ImprimirDiagnostico, LayoutExato) {
    const Verificacao ok{"Permissão de Administrador", true, false, "conector rodando como Administrador",
                         "não aparece"};
    const Verificacao aviso{"Leitor USB e driver", true, true, "não foi possível consultar", "nem esta"};
    const Verificacao falha{"Leitor visto pelo Windows Biometric Framework", false, true,
                            "o WBF não enxerga nenhum leitor", "desplugue e plugue"};
    const Verificacao falhaSemSolucao{"Leitura de teste", false, false, "linha 1\nlinha 2", ""};
    const std::string tudoCerto = "\nTudo certo: o leitor está pronto para uso.\n";
    const CasoRelatorio casos[] = {
        {"vazia", {}, tudoCerto, 0},
        {"passa e aviso",
         {ok, aviso},
         "[ OK  ] Permissão de Administrador\n        conector rodando como Administrador\n"
         "[AVISO] Leitor USB e driver\n        não foi possível consultar\n" +
             tudoCerto,
         0},
        {"falha com solução (Aviso ignorado)",
         {falha},
         "[FALHA] Leitor visto pelo Windows Biometric Framework\n        o WBF não enxerga nenhum leitor\n"
         "        Como resolver: desplugue e plugue\n"
         "\n1 problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n",
         1},
        {"duas falhas, uma sem solução e com quebra no detalhe",
         {falhaSemSolucao, ok, falha},
         "[FALHA] Leitura de teste\n        linha 1\nlinha 2\n"
         "[ OK  ] Permissão de Administrador\n        conector rodando como Administrador\n"
         "[FALHA] Leitor visto pelo Windows Biometric Framework\n        o WBF não enxerga nenhum leitor\n"
         "        Como resolver: desplugue e plugue\n"
         "\n2 problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n",
         2},
    };
    for (const CasoRelatorio& c : casos) {
        std::ostringstream saida;
        EXPECT_EQ(agente::imprimirDiagnostico(saida, c.lista), c.falhas) << c.nome;
        EXPECT_EQ(saida.str(), c.esperado) << c.nome;
    }
}
