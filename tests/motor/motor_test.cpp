// The engine's public operations on synthetic fingerprints made here, without shared data.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "motor/extrator.hpp"
#include "motor/motor.hpp"
#include "motor/pareamento.hpp"
#include "motor/reserva_trabalho.hpp"
#include "motor/trabalhadores.hpp"
#include "padrao_sintetico.hpp"

namespace motor::teste {
namespace {

// Another finger: 16 singularities scattered without a pattern.
std::vector<Singularidade> espalhadas() {
    // The points lie inside the inked ellipse of the synthetic image and keep clear of the regular
    // grid's spacing, so that the two patterns share no common layout.
    const double pontos[][2] = {{92, 118},  {171, 104}, {236, 131}, {118, 176}, {205, 189}, {262, 214},
                                {88, 243},  {150, 231}, {231, 262}, {111, 301}, {184, 297}, {250, 318},
                                {140, 345}, {208, 352}, {97, 152},  {268, 170}};
    std::vector<Singularidade> s;
    // Every third point, from the first, gets charge -1: six negative and ten positive.
    for (int i = 0; i < 16; ++i)
        s.push_back({pontos[i][0], pontos[i][1], i % 3 ? 1 : -1});
    return s;
}

// Extracts at 500 dpi, and t turns and shifts the pattern before it is drawn.
Modelo extrairPadrao(const std::vector<Singularidade>& s, Transformacao t = {}) {
    auto m = extrairCinza(kLarguraSintetica, kAlturaSintetica,
                          padraoCristas(kLarguraSintetica, kAlturaSintetica, s, t), 500);
    // EXPECT is used because ASSERT cannot return from a function with a result; after a failure
    // the caller goes on with an empty template.
    EXPECT_TRUE(m.has_value()) << m.error().mensagem();
    return m.value_or(Modelo{});
}

// Grid points are at least 45 pixels apart and the tolerance is 6, so no minutia can be near two
// of them. Together with the count of 16, this makes the match one to one.
TEST(Extracao, CadaSingularidadeViraUmaMinucia) {
    const Modelo m = extrairPadrao(gradeSingularidades(16));
    EXPECT_EQ(m.Largura, kLarguraSintetica);
    EXPECT_EQ(m.Altura, kAlturaSintetica);
    ASSERT_EQ(m.Minucias.size(), 16u);
    for (const Singularidade& s : gradeSingularidades(16)) {
        const bool perto = std::any_of(m.Minucias.begin(), m.Minucias.end(), [&](const Minucia& x) {
            return std::hypot(static_cast<double>(x.X) - s.x, static_cast<double>(x.Y) - s.y) <= 6;
        });
        EXPECT_TRUE(perto) << "nenhuma minúcia perto de (" << s.x << ", " << s.y << ")";
    }
}

// Pins both sides of the minimum: 11 minutiae are refused with the count in the message, and 12
// are accepted. Both grids start with the same points, so they differ by a single singularity.
TEST(Extracao, OnzeMinuciasSaoCapturaRuimDozeNao) {
    auto onze =
        extrairCinza(kLarguraSintetica, kAlturaSintetica,
                     padraoCristas(kLarguraSintetica, kAlturaSintetica, gradeSingularidades(11)), 500);
    ASSERT_FALSE(onze.has_value());
    EXPECT_TRUE(onze.error().contem(errCapturaRuim()));
    EXPECT_EQ(onze.error().mensagem(), "captura_ruim: 11 minúcias");

    auto doze =
        extrairCinza(kLarguraSintetica, kAlturaSintetica,
                     padraoCristas(kLarguraSintetica, kAlturaSintetica, gradeSingularidades(12)), 500);
    ASSERT_TRUE(doze.has_value()) << doze.error().mensagem();
    EXPECT_EQ(doze->Minucias.size(), 12u);
}

// Workers split the image into bands; each pixel is computed as by one thread alone.
TEST(Extracao, MesmoModeloComQualquerNumeroDeTrabalhadores) {
    // The reserve is shared on purpose, so data left over from an earlier size or worker count
    // would show up as a difference.
    semTransparencia nada;
    ReservaTrabalho reserva;  // reused across sizes and worker counts: results must not change
    for (const double dpi : {500.0, 611.0}) {
        auto imagem = criarImagem(kLarguraSintetica, kAlturaSintetica,
                                  padraoCristas(kLarguraSintetica, kAlturaSintetica, espalhadas()), dpi);
        ASSERT_TRUE(imagem.has_value());
        std::vector<std::vector<MinuciaInterna>> resultados;
        // The run with one worker comes first and serves as the yardstick for the others.
        for (const int n : {1, 2, 3, 7}) {
            Trabalhadores trabalhadores(n);
            auto m = extrairModelo(*imagem, nada, trabalhadores, reserva);
            ASSERT_TRUE(m.has_value());
            resultados.push_back(m->minucias);
        }
        // Without this check, empty templates would agree with each other and the test would pass
        // without comparing anything.
        ASSERT_FALSE(resultados.front().empty());
        for (const auto& r : resultados) {
            // The sizes must agree before the loop below indexes the first result with the same i.
            ASSERT_EQ(r.size(), resultados.front().size()) << dpi << " dpi";
            for (std::size_t i = 0; i < r.size(); ++i) {
                // Directions are compared for exact equality, with no tolerance, because splitting
                // the work must not change even the rounding.
                EXPECT_TRUE(r[i].posicao == resultados.front()[i].posicao &&
                            r[i].direcao == resultados.front()[i].direcao &&
                            r[i].tipo == resultados.front()[i].tipo)
                    << dpi << " dpi, minúcia " << i;
            }
        }
    }
}

struct CasoDpi {
    double dpi;
    bool aceito;  // passes image preparation (the blank image then has no minutiae)
};

class LimitesDpi : public ::testing::TestWithParam<CasoDpi> {};

// A blank image fails in both cases, so the message tells how far it got: an accepted dpi reaches
// the minutia count, a refused one stops at image preparation.
TEST_P(LimitesDpi, SoEntre20E20000) {
    const std::vector<std::uint8_t> branca(40 * 40, 255);
    auto r = extrairCinza(40, 40, branca, GetParam().dpi);
    ASSERT_FALSE(r.has_value());
    if (GetParam().aceito) {
        EXPECT_EQ(r.error().mensagem(), "captura_ruim: 0 minúcias");
    } else {
        EXPECT_EQ(r.error().mensagem(), "preparar imagem: dpi cannot be less than 20 and greater than 20000");
        EXPECT_FALSE(r.error().contem(errCapturaRuim()));
    }
}

// Both limits are themselves accepted, and the values just outside are refused. NaN needs its own
// case because its comparisons with the limits are all false, so a test for "below 20 or above
// 20000" alone would let it through.
INSTANTIATE_TEST_SUITE_P(Motor, LimitesDpi,
                         ::testing::Values(CasoDpi{19.9, false}, CasoDpi{20, true}, CasoDpi{500, true},
                                           CasoDpi{20000, true}, CasoDpi{20000.1, false},
                                           CasoDpi{-500, false}, CasoDpi{std::nan(""), false}));

// The copy is turned by 0.25 rad, about 14 degrees, and shifted by 12 and -9 pixels. The same
// finger is compared in both orders, since the two arguments need not play the same role in
// matching.
TEST(Comparacao, CopiaGiradaEDeslocadaEMesmoDedo) {
    const Modelo original = extrairPadrao(gradeSingularidades(16));
    const Modelo girada = extrairPadrao(gradeSingularidades(16), {0.25, 12, -9});
    const Modelo outro = extrairPadrao(espalhadas());
    const double limiar = configuracao().limiarFMR10000;
    EXPECT_GE(*Comparar(original, girada), limiar);
    EXPECT_GE(*Comparar(girada, original), limiar);
    EXPECT_LT(*Comparar(original, outro), limiar);
    EXPECT_LT(*Comparar(outro, girada), limiar);
}

// Matched with itself, every minutia pairs and every star edge supports the tree: the score
// follows from the minutia count alone.
TEST(Comparacao, AutocomparacaoSegueAFormulaFechada) {
    for (const Modelo& m : {extrairPadrao(gradeSingularidades(16)), extrairPadrao(espalhadas())}) {
        const double n = static_cast<double>(m.Minucias.size());
        // With 16 minutiae the first part is 16 * 5.359 = 85.744 and the terms that do not depend
        // on n add about 14.593, so the score is about 100.337. A change to a scoring weight must
        // be carried over to this formula.
        const double esperado =
            n * (0.032 + 0.193 + 0.265 * 17 + 0.629) + 8.98 + 0.265 * 2 + 9.9 * 4 / 13 + 2.79 * 0.73;
        EXPECT_NEAR(*Comparar(m, m), esperado, 1e-6);
    }
}

// An empty template scores 0 on either side, and a single minutia scores 0 even against itself.
TEST(Comparacao, ModelosSemParesDaoZero) {
    const Modelo m = extrairPadrao(gradeSingularidades(16));
    const Modelo vazio{kLarguraSintetica, kAlturaSintetica, {}};
    const Modelo uma{kLarguraSintetica, kAlturaSintetica, {m.Minucias.front()}};
    EXPECT_EQ(*Comparar(m, vazio), 0);
    EXPECT_EQ(*Comparar(vazio, m), 0);
    EXPECT_EQ(*Comparar(uma, uma), 0);
}

TEST(Comparacao, ResultadoIgualEmVariasThreads) {
    const Modelo a = extrairPadrao(gradeSingularidades(16));
    const Modelo b = extrairPadrao(gradeSingularidades(16), {0.25, 12, -9});
    const double esperado = *Comparar(a, b);
    // Sized before the threads start, so the references they hold stay valid; each thread writes
    // its own element only.
    std::vector<double> obtidos(4);
    {
        // The inner block ends the life of the threads, and jthread joins on destruction, so the
        // results are complete before they are read below.
        std::vector<std::jthread> threads;
        for (double& o : obtidos) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20; ++i)
                    o = *Comparar(a, b);
            });
        }
    }
    // Equality is exact: running at the same time must not alter a single bit of the score.
    for (double o : obtidos)
        EXPECT_EQ(o, esperado);
}

// A raw score and the shaped score expected for it.
struct CasoMoldagem {
    double bruta;
    double moldada;
};

class Moldagem : public ::testing::TestWithParam<CasoMoldagem> {};

TEST_P(Moldagem, PontosDaTabelaDeTaxas) {
    EXPECT_NEAR(moldarPontuacao(GetParam().bruta), GetParam().moldada, 1e-9);
}

// Raw scores up to 8.48 give 0, and the decision threshold 27.24 gives 40. The last case lies far
// above 32.01 and shows that the result keeps growing past 50.
INSTANTIATE_TEST_SUITE_P(Motor, Moldagem,
                         ::testing::Values(CasoMoldagem{0, 0}, CasoMoldagem{8.47, 0}, CasoMoldagem{8.48, 0},
                                           CasoMoldagem{11.12, 3}, CasoMoldagem{22.39, 30},
                                           CasoMoldagem{27.24, 40}, CasoMoldagem{32.01, 50},
                                           CasoMoldagem{117.3048495882818, 235.5580484154064}));

}  // namespace
}  // namespace motor::teste
