// Sine and cosine: the argument reduced to [−π/4, π/4] and a minimax polynomial of degree 13 (sine)
// or 14 (cosine) on it, with the reduction's tail folded in.
#include <cstdint>

#include "motor/matematica.hpp"
#include "motor/palavras_double.hpp"
#include "motor/reducao_angulo.hpp"

namespace motor {

namespace {

using palavras::alta;

constexpr std::int32_t limiteQuartoPi = 0x3FE921FB;  // high word of π/4
constexpr std::int32_t limiteNaoFinito = 0x7FF00000;
constexpr std::int32_t limitePequeno = 0x3E400000;  // 2^-27: the polynomial adds nothing below it

// sin(x + y) on |x| ≤ π/4, y the tail of x; `comCauda` false when y is zero.
double senoReduzido(double x, double y, bool comCauda) {
    constexpr double s1 = -1.66666666666666324348e-01;
    constexpr double s2 = 8.33333333332248946124e-03;
    constexpr double s3 = -1.98412698298579493134e-04;
    constexpr double s4 = 2.75573137070700676789e-06;
    constexpr double s5 = -2.50507602534068634195e-08;
    constexpr double s6 = 1.58969099521155010221e-10;
    if ((alta(x) & 0x7FFFFFFF) < limitePequeno) return x;
    const double z = x * x;
    const double v = z * x;
    const double r = s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)));
    if (!comCauda) return x + v * (s1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * s1);
}

// cos(x + y) on |x| ≤ π/4. Above 0.3 the leading 1 − x²/2 is split so that its rounding is exact.
double cossenoReduzido(double x, double y) {
    constexpr double c1 = 4.16666666666666019037e-02;
    constexpr double c2 = -1.38888888888741095749e-03;
    constexpr double c3 = 2.48015872894767294178e-05;
    constexpr double c4 = -2.75573143513906633035e-07;
    constexpr double c5 = 2.08757232129817482790e-09;
    constexpr double c6 = -1.13596475577881948265e-11;
    const std::int32_t ix = alta(x) & 0x7FFFFFFF;
    if (ix < limitePequeno) return 1.0;
    const double z = x * x;
    const double r = z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
    if (ix < 0x3FD33333) return 1.0 - (0.5 * z - (z * r - x * y));                       // |x| < 0.3
    const double qx = ix > 0x3FE90000 ? 0.28125 : palavras::montar(ix - 0x00200000, 0);  // ~x²/8 … x/4
    const double hz = 0.5 * z - qx;
    const double a = 1.0 - qx;
    return a - (hz - (z * r - x * y));
}

}  // namespace

double seno(double x) {
    const std::int32_t ix = alta(x) & 0x7FFFFFFF;
    if (ix <= limiteQuartoPi) return senoReduzido(x, 0, false);
    if (ix >= limiteNaoFinito) return x - x;  // NaN for NaN and ±∞
    const AnguloReduzido a = reduzirPorMeioPi(x);
    switch (a.quadrante) {
        case 0:
            return senoReduzido(a.cabeca, a.cauda, true);
        case 1:
            return cossenoReduzido(a.cabeca, a.cauda);
        case 2:
            return -senoReduzido(a.cabeca, a.cauda, true);
        default:
            return -cossenoReduzido(a.cabeca, a.cauda);
    }
}

double cosseno(double x) {
    const std::int32_t ix = alta(x) & 0x7FFFFFFF;
    if (ix <= limiteQuartoPi) return cossenoReduzido(x, 0);
    if (ix >= limiteNaoFinito) return x - x;
    const AnguloReduzido a = reduzirPorMeioPi(x);
    switch (a.quadrante) {
        case 0:
            return cossenoReduzido(a.cabeca, a.cauda);
        case 1:
            return -senoReduzido(a.cabeca, a.cauda, true);
        case 2:
            return -cossenoReduzido(a.cabeca, a.cauda);
        default:
            return senoReduzido(a.cabeca, a.cauda, true);
    }
}

}  // namespace motor
