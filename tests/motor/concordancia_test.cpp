// The engine against the reference's outputs on all shared fingerprint images. The slowest test of
// the engine: a sanitizer run can leave it out by name (ctest -E ConcordanciaReferencia).
#include <gtest/gtest.h>

#include <algorithm>

#include "concordancia.hpp"
#include "dados_teste.hpp"

namespace motor::teste {
namespace {

TEST(ConcordanciaReferencia, ModelosPontuacoesEVeredictos) {
    PULAR_SEM_DADOS(dados);
    const auto conjuntos = medirConcordancia(dados);
    ConcordanciaConjunto total;
    long paresEsperados = 0;
    for (const ConcordanciaConjunto& c : conjuntos) {
        // Two of its ridge ends lie at exactly 45°, where one unit in the last place of atan2 adds a
        // minutia.
        if (c.conjunto == "fvc2002-db2b") {
            EXPECT_EQ(std::count(c.modelosDiferentes.begin(), c.modelosDiferentes.end(), "105_5"), 0);
        }
        paresEsperados += static_cast<long>(c.imagens) * c.imagens;
        total.imagens += c.imagens;
        total.modelosIguais += c.modelosIguais;
        total.pares += c.pares;
        total.pontuacoesProximas += c.pontuacoesProximas;
        total.veredictosIguais += c.veredictosIguais;
    }
    ASSERT_EQ(total.imagens, 643);
    ASSERT_EQ(total.pares, paresEsperados) << "scores.csv deve ter todos os pares ordenados de cada conjunto";
    EXPECT_GE(total.modelosIguais, 0.99 * total.imagens);
    EXPECT_GE(total.pontuacoesProximas, 0.99 * static_cast<double>(total.pares));
    EXPECT_GE(total.veredictosIguais, 0.9999 * static_cast<double>(total.pares));
}

}  // namespace
}  // namespace motor::teste
