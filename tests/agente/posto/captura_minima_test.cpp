// Capturing again until a frame reaches the grade in force, with fakes for the capture and the grade: the
// grade of each fake frame is its first byte.
#include "agente/posto/captura_minima.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using agente::PNGCapturado;

struct CasoMinima {
    const char* nome;
    std::vector<int> quadros;  // the grade of each frame the reader gives, then the request's time is up
    std::optional<int> minimo;
    int esperada;  // -1: the capture fails
    int capturas;
    std::vector<int> avisados;  // the frames below the minimum the user was told of
    bool comNota;
};

TEST(CapturaMinima, CapturaDeNovoAteAMinimaOuEnviaAMelhor) {
    const CasoMinima casos[] = {
        {"sem mínima, a primeira como veio", {20, 90}, std::nullopt, 20, 1, {}, false},
        {"a primeira já basta", {70, 90}, 60, 70, 1, {}, true},
        {"nota igual à mínima basta", {60}, 60, 60, 1, {}, true},
        {"abaixo, abaixo, acima", {20, 40, 75, 90}, 60, 75, 3, {20, 40}, true},
        {"tempo acaba: a melhor vista", {30, 55, 10}, 60, 55, 4, {30, 55, 10}, true},
        {"mínima zero: qualquer uma", {0}, 0, 0, 1, {}, true},
        {"tempo acaba sem quadro", {}, 60, -1, 1, {}, false},
    };
    for (const CasoMinima& c : casos) {
        int capturas = 0;
        const agente::Capturador capturar = [&](const nucleo::Contexto&) -> nucleo::Resultado<PNGCapturado> {
            const auto i = static_cast<std::size_t>(capturas++);
            if (i >= c.quadros.size()) return nucleo::falha(nucleo::Erro("prazo do pedido acabou"));
            return PNGCapturado{
                {static_cast<std::uint8_t>(c.quadros[i]), static_cast<std::uint8_t>(i)}, 500, 7};
        };
        const agente::QualidadeCapturas qualidade(
            [](const PNGCapturado& p) -> nucleo::Resultado<motor::Qualidade> {
                return motor::Qualidade{.Nota = p.PNG[0], .Minucias = p.PNG[0] / 2};
            });
        std::vector<int> avisados;
        const auto r = agente::capturarAteAMinima(
            nucleo::Contexto::fundo(), capturar, &qualidade, [&] { return c.minimo; },
            [&](const motor::Qualidade& q, int minimo) {
                EXPECT_EQ(minimo, c.minimo.value_or(-1)) << c.nome;
                avisados.push_back(q.Nota);
            });
        EXPECT_EQ(capturas, c.capturas) << c.nome;
        EXPECT_EQ(avisados, c.avisados) << c.nome;
        if (c.esperada < 0) {
            ASSERT_FALSE(r.has_value()) << c.nome;
            EXPECT_EQ(r.error().mensagem(), "prazo do pedido acabou");
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(r->captura.PNG[0], c.esperada) << c.nome;
        EXPECT_EQ(r->qualidade.has_value(), c.comNota) << c.nome;
        if (r->qualidade) {
            EXPECT_EQ(r->qualidade->Nota, c.esperada) << c.nome;
        }
    }
}

// Without a grader, or with a frame that cannot be graded, the frame goes as it is: a station never keeps
// the user at the reader for a grade it cannot measure.
TEST(CapturaMinima, SemNotaPossivelEnviaComoVeio) {
    int capturas = 0;
    const agente::Capturador capturar = [&](const nucleo::Contexto&) -> nucleo::Resultado<PNGCapturado> {
        ++capturas;
        return PNGCapturado{{1, 2, 3}, 500, 7};
    };
    const agente::QualidadeCapturas falha([](const PNGCapturado&) -> nucleo::Resultado<motor::Qualidade> {
        return nucleo::falha(nucleo::Erro("imagem ilegível"));
    });
    const auto nuncaAvisa = [](const motor::Qualidade&, int) { ADD_FAILURE() << "aviso inesperado"; };
    for (const agente::QualidadeCapturas* q :
         {static_cast<const agente::QualidadeCapturas*>(nullptr), &falha}) {
        capturas = 0;
        const auto r = agente::capturarAteAMinima(
            nucleo::Contexto::fundo(), capturar, q, [] { return std::optional<int>(90); }, nuncaAvisa);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(capturas, 1);
        EXPECT_FALSE(r->qualidade.has_value());
    }
}

}  // namespace
