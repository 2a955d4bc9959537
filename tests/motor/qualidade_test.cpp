// The capture grade: the same template as plain extraction, the formula's corners, and the words.
#include <gtest/gtest.h>

#include <algorithm>

#include "dados_teste.hpp"
#include "motor/motor.hpp"
#include "padrao_sintetico.hpp"
#include "plataforma/png.hpp"

namespace motor::teste {
namespace {

CapturaAvaliada avaliarPixels(const std::vector<std::uint8_t>& cinza) {
    auto a = avaliarCinza(kLarguraSintetica, kAlturaSintetica, cinza, 500);
    EXPECT_TRUE(a.has_value()) << a.error().mensagem();
    return a.value_or(CapturaAvaliada{});
}

void esperarMesmoModelo(const Modelo& avaliado, const Modelo& extraido, const std::string& nome) {
    EXPECT_EQ(avaliado.Largura, extraido.Largura) << nome;
    EXPECT_EQ(avaliado.Altura, extraido.Altura) << nome;
    EXPECT_EQ(avaliado.Minucias, extraido.Minucias) << nome;
}

TEST(QualidadeCaptura, ModeloIgualAoDaExtracaoSemNota) {
    const auto cinza = padraoCristas(kLarguraSintetica, kAlturaSintetica, gradeSingularidades(16));
    const auto extraido = extrairCinza(kLarguraSintetica, kAlturaSintetica, cinza, 500);
    ASSERT_TRUE(extraido.has_value()) << extraido.error().mensagem();
    const CapturaAvaliada avaliada = avaliarPixels(cinza);
    esperarMesmoModelo(avaliada.modelo, *extraido, "sintética");
    EXPECT_EQ(avaliada.qualidade.Minucias, 16);
    EXPECT_GT(avaliada.qualidade.Area, 0.0);
    EXPECT_GT(avaliada.qualidade.Coerencia, 0.9) << "cristas paralelas correm na mesma direção";
}

TEST(QualidadeCaptura, ModeloIgualAoDaExtracaoNasImagensReais) {
    PULAR_SEM_DADOS(dados);
    const std::pair<const char*, double> imagens[] = {{"sourceafis-java-test/1_1.png", 500},
                                                      {"fvc2000-db3b/101_1.png", 500},
                                                      {"fvc2002-db2b/101_1.png", 569}};
    for (const auto& [nome, dpi] : imagens) {
        const auto cinza = plataforma::decodificarPNG(lerArquivo(dados / "digitais" / nome));
        ASSERT_TRUE(cinza.has_value()) << nome;
        const auto extraido = extrairCinza(cinza->largura, cinza->altura, cinza->pixels, dpi);
        const auto avaliada = avaliarCinza(cinza->largura, cinza->altura, cinza->pixels, dpi);
        ASSERT_TRUE(extraido.has_value() && avaliada.has_value()) << nome;
        esperarMesmoModelo(avaliada->modelo, *extraido, nome);
        EXPECT_EQ(avaliada->qualidade.Minucias, static_cast<int>(extraido->Minucias.size())) << nome;
        EXPECT_GT(avaliada->qualidade.Nota, 0) << nome;
    }
}

TEST(QualidadeCaptura, CapturaComPoucasMinuciasTambemRecebeNota) {
    const CapturaAvaliada poucas =
        avaliarPixels(padraoCristas(kLarguraSintetica, kAlturaSintetica, gradeSingularidades(5)));
    EXPECT_EQ(poucas.qualidade.Minucias, 5);
    EXPECT_EQ(poucas.modelo.Minucias.size(), 5u);
    EXPECT_EQ(palavraQualidade(poucas.qualidade.Nota), "ruim");
}

TEST(QualidadeCaptura, DedoCortadoValeMenos) {
    const auto inteiro = padraoCristas(kLarguraSintetica, kAlturaSintetica, gradeSingularidades(16));
    auto cortado = inteiro;
    // The lower 60 % of the image left white, as a finger only half on the glass.
    std::fill(cortado.begin() + static_cast<long>(cortado.size() * 4 / 10), cortado.end(), std::uint8_t{255});
    const Qualidade a = avaliarPixels(inteiro).qualidade;
    const Qualidade b = avaliarPixels(cortado).qualidade;
    EXPECT_LT(b.Area, a.Area);
    EXPECT_LT(b.Minucias, a.Minucias);
    EXPECT_LT(b.Nota, a.Nota);
}

TEST(QualidadeCaptura, NotaPelaFormula) {
    const struct {
        double area, coerencia;
        int minucias, nota;
    } casos[] = {
        {1.0, 0.95, 30, 100}, {0.5, 0.95, 30, 100}, {0.25, 0.95, 30, 50}, {0.0, 0.95, 30, 0},
        {1.0, 1.0, 100, 100}, {1.0, 0.825, 30, 25}, {1.0, 0.7, 30, 0},    {1.0, 0.5, 30, 0},
        {1.0, 0.95, 15, 50},  {1.0, 0.95, 0, 0},    {0.4, 0.9, 24, 41},
    };
    for (const auto& c : casos)
        EXPECT_EQ(notaQualidade(c.area, c.coerencia, c.minucias), c.nota)
            << c.area << " " << c.coerencia << " " << c.minucias;
}

TEST(QualidadeCaptura, PalavraPelaNota) {
    const std::pair<int, const char*> casos[] = {{100, "boa"},    {85, "boa"},  {84, "regular"},
                                                 {35, "regular"}, {34, "ruim"}, {0, "ruim"}};
    for (const auto& [nota, palavra] : casos)
        EXPECT_EQ(palavraQualidade(nota), palavra) << nota;
}

}  // namespace
}  // namespace motor::teste
