// The engine's sine, cosine, atan2 and power against the bits of Java's StrictMath (which follows
// fdlibm): special values, the multiples of π/2, huge arguments, integer pixel steps and random ones.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "motor/matematica.hpp"

namespace motor {
namespace {

enum class Funcao { seno, cosseno, arcoTangente2, potencia };

struct CasoMatematica {
    Funcao funcao;
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t esperado;
};

constexpr CasoMatematica casosMatematica[] = {
#include "matematica_tabela.inc"
};

double calcular(const CasoMatematica& c) {
    const double a = std::bit_cast<double>(c.a);
    const double b = std::bit_cast<double>(c.b);
    switch (c.funcao) {
        case Funcao::seno:
            return seno(a);
        case Funcao::cosseno:
            return cosseno(a);
        case Funcao::arcoTangente2:
            return arcoTangente2(a, b);
        case Funcao::potencia:
            return potencia(a, b);
    }
    return 0;
}

TEST(Matematica, MesmosBitsQueStrictMathDoJava) {
    const char* nomes[] = {"seno", "cosseno", "arcoTangente2", "potencia"};
    int contados[4] = {};
    for (const CasoMatematica& c : casosMatematica) {
        ++contados[static_cast<int>(c.funcao)];
        const double obtido = calcular(c);
        const double esperado = std::bit_cast<double>(c.esperado);
        if (std::isnan(esperado)) {
            EXPECT_TRUE(std::isnan(obtido))
                << nomes[static_cast<int>(c.funcao)] << "(" << std::hexfloat << std::bit_cast<double>(c.a)
                << ", " << std::bit_cast<double>(c.b) << ")";
            continue;
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(obtido), c.esperado)
            << nomes[static_cast<int>(c.funcao)] << "(" << std::hexfloat << std::bit_cast<double>(c.a) << ", "
            << std::bit_cast<double>(c.b) << ") = " << obtido << ", esperado " << esperado;
    }
    for (int n : contados)
        EXPECT_GT(n, 300);
}

// Two ridge ends at exactly 45° apart: the angle of (1, 1) is π/4 rounded to the nearest double, which
// one C library gave one unit too high.
TEST(Matematica, QuarentaECincoGrausExatos) {
    EXPECT_EQ(arcoTangente2(1, 1), 0x1.921fb54442d18p-1);
    EXPECT_EQ(arcoTangente2(7, 7), arcoTangente2(1, 1));
    EXPECT_EQ(arcoTangente2(-5, 5), -0x1.921fb54442d18p-1);
}

}  // namespace
}  // namespace motor
