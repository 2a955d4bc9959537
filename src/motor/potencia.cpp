// x^y as 2^(y·log2 x): log2 x computed to about 70 bits as a head and a tail (the reduced argument
// s = (x−1)/(x+1) or (x−1.5)/(x+1.5), a polynomial in s²), the product with y split the same way, and
// 2^z from a rational approximation on |z| ≤ 1/2 scaled by the whole part of z.
#include <cmath>
#include <cstdint>

#include "motor/matematica.hpp"
#include "motor/palavras_double.hpp"

namespace motor {

namespace {

using palavras::alta;
using palavras::baixa;
using palavras::montar;
using palavras::semBaixa;

constexpr double enorme = 1.0e300;
constexpr double minusculo = 1.0e-300;
constexpr double dois53 = 9007199254740992.0;
constexpr double base[2] = {1.0, 1.5};
constexpr double log2BaseCabeca[2] = {0.0, 5.84962487220764160156e-01};  // log2(1.5)
constexpr double log2BaseCauda[2] = {0.0, 1.35003920212974897128e-08};
// (3/2)·(log(x) − 2s − 2s³/3) as a polynomial in s².
constexpr double l1 = 5.99999999999994648725e-01;
constexpr double l2 = 4.28571428578550184252e-01;
constexpr double l3 = 3.33333329818377432918e-01;
constexpr double l4 = 2.72728123808534006489e-01;
constexpr double l5 = 2.30660745775561754067e-01;
constexpr double l6 = 2.06975017800338417784e-01;
// 2^z: the rational approximation's polynomial.
constexpr double p1 = 1.66666666666666019037e-01;
constexpr double p2 = -2.77777777770155933842e-03;
constexpr double p3 = 6.61375632143793436117e-05;
constexpr double p4 = -1.65339022054652515390e-06;
constexpr double p5 = 4.13813679705723846039e-08;
constexpr double ln2 = 6.93147180559945286227e-01;
constexpr double ln2Cabeca = 6.93147182464599609375e-01;
constexpr double ln2Cauda = -1.90465429995776804525e-09;
constexpr double margemEstouro = 8.0085662595372944372e-17;  // −(1024 − log2(2^1024 − ulp))
constexpr double cp = 9.61796693925975554329e-01;            // 2/(3·ln 2)
constexpr double cpCabeca = 9.61796700954437255859e-01;
constexpr double cpCauda = -7.02846165095275826516e-09;
constexpr double invLn2 = 1.44269504088896338700e+00;
constexpr double invLn2Cabeca = 1.44269502162933349609e+00;  // 24 significant bits
constexpr double invLn2Cauda = 1.92596299112661746887e-08;

// 0 when y is not a whole number, 1 when odd, 2 when even (only asked for x < 0).
int paridade(std::int32_t iy, std::uint32_t ly) {
    if (iy >= 0x43400000) return 2;  // |y| ≥ 2^53
    if (iy < 0x3FF00000) return 0;
    const int k = (iy >> 20) - 0x3FF;
    if (k > 20) {
        const std::uint32_t j = ly >> (52 - k);
        return (j << (52 - k)) == ly ? 2 - static_cast<int>(j & 1) : 0;
    }
    if (ly != 0) return 0;
    const std::int32_t j = iy >> (20 - k);
    return (j << (20 - k)) == iy ? 2 - (j & 1) : 0;
}

struct Log2 {
    double cabeca;  // low 32 bits zero
    double cauda;
};

// log2 of |x| for x near 1 (|x − 1| ≤ 2^-20), by its series: the caller's |y| > 2^31.
Log2 log2PertoDeUm(double ax) {
    const double t = ax - 1.0;
    const double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
    const double u = invLn2Cabeca * t;
    const double v = t * invLn2Cauda - w * invLn2;
    const double t1 = semBaixa(u + v);
    return {t1, v - (t1 - u)};
}

Log2 log2Geral(double ax) {
    std::int32_t ix = alta(ax);
    int n = 0;
    if (ix < 0x00100000) {  // subnormal
        ax *= dois53;
        n -= 53;
        ix = alta(ax);
    }
    n += (ix >> 20) - 0x3FF;
    const std::int32_t j = ix & 0x000FFFFF;
    ix = j | 0x3FF00000;  // mantissa in [1, 2)
    int k;
    if (j <= 0x3988E) {  // below √(3/2)
        k = 0;
    } else if (j < 0xBB67A) {  // below √3
        k = 1;
    } else {
        k = 0;
        ++n;
        ix -= 0x00100000;
    }
    ax = montar(ix, baixa(ax));

    // s = (ax − b)/(ax + b) as a head s_h (32 bits short) and a tail s_l.
    double u = ax - base[k];
    double v = 1.0 / (ax + base[k]);
    const double ss = u * v;
    const double sH = semBaixa(ss);
    double tH = montar(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18), 0);  // ax + b, head
    double tL = ax - (tH - base[k]);
    const double sL = v * ((u - sH * tH) - sH * tL);
    double s2 = ss * ss;
    double r = s2 * s2 * (l1 + s2 * (l2 + s2 * (l3 + s2 * (l4 + s2 * (l5 + s2 * l6)))));
    r += sL * (sH + ss);
    s2 = sH * sH;
    tH = semBaixa(3.0 + s2 + r);
    tL = r - ((tH - 3.0) - s2);
    u = sH * tH;
    v = sL * tH + tL * ss;
    const double pH = semBaixa(u + v);
    const double pL = v - (pH - u);
    const double zH = cpCabeca * pH;
    const double zL = cpCauda * pH + pL * cp + log2BaseCauda[k];
    const double t = n;
    const double t1 = semBaixa(((zH + zL) + log2BaseCabeca[k]) + t);
    return {t1, zL - (((t1 - t) - log2BaseCabeca[k]) - zH)};
}

// z·2^n in one rounding, for results below the normal range.
double escalar(double z, int n) {
    constexpr double dois54 = 18014398509481984.0;
    return montar(alta(z) + ((n + 54) << 20), baixa(z)) / dois54;
}

}  // namespace

double potencia(double x, double y) {
    const std::int32_t hx = alta(x);
    const std::uint32_t lx = baixa(x);
    const std::int32_t hy = alta(y);
    const std::uint32_t ly = baixa(y);
    const std::int32_t ix = hx & 0x7FFFFFFF;
    const std::int32_t iy = hy & 0x7FFFFFFF;

    if ((iy | static_cast<std::int32_t>(ly)) == 0) return 1.0;
    if (ix > 0x7FF00000 || (ix == 0x7FF00000 && lx != 0) || iy > 0x7FF00000 || (iy == 0x7FF00000 && ly != 0))
        return x + y;
    const int yInteiro = hx < 0 ? paridade(iy, ly) : 0;

    if (ly == 0) {
        if (iy == 0x7FF00000) {                                                          // y = ±∞
            if (((ix - 0x3FF00000) | static_cast<std::int32_t>(lx)) == 0) return y - y;  // |x| = 1: NaN
            if (ix >= 0x3FF00000) return hy >= 0 ? y : 0.0;
            return hy < 0 ? -y : 0.0;
        }
        if (iy == 0x3FF00000) return hy < 0 ? 1.0 / x : x;     // y = ±1
        if (hy == 0x40000000) return x * x;                    // y = 2
        if (hy == 0x3FE00000 && hx >= 0) return std::sqrt(x);  // y = 1/2, x ≥ +0
    }

    const double ax = std::fabs(x);
    if (lx == 0 && (ix == 0x7FF00000 || ix == 0 || ix == 0x3FF00000)) {  // x = ±0, ±∞, ±1
        double z = hy < 0 ? 1.0 / ax : ax;
        if (hx < 0) {
            if (((ix - 0x3FF00000) | yInteiro) == 0) return (z - z) / (z - z);  // (−1)^non-whole
            if (yInteiro == 1) z = -z;
        }
        return z;
    }
    if (hx < 0 && yInteiro == 0) return (x - x) / (x - x);  // negative to a non-whole power

    const double sinal = hx < 0 && yInteiro == 1 ? -1.0 : 1.0;  // negative to an odd power
    const double estouro = sinal * enorme * enorme;
    const double anulado = sinal * minusculo * minusculo;
    Log2 lg;
    if (iy > 0x41E00000) {      // |y| > 2^31
        if (iy > 0x43F00000) {  // |y| > 2^64: overflows or underflows unless x = 1
            if (ix <= 0x3FEFFFFF) return hy < 0 ? estouro : anulado;
            if (ix >= 0x3FF00000) return hy > 0 ? estouro : anulado;
        }
        if (ix < 0x3FEFFFFF) return hy < 0 ? estouro : anulado;
        if (ix > 0x3FF00000) return hy > 0 ? estouro : anulado;
        lg = log2PertoDeUm(ax);
    } else {
        lg = log2Geral(ax);
    }

    // y·log2(x) as pH + pL, y split into a 21-bit head and a tail.
    const double y1 = semBaixa(y);
    double pL = (y - y1) * lg.cabeca + y * lg.cauda;
    double pH = y1 * lg.cabeca;
    double z = pL + pH;
    std::int32_t j = alta(z);
    const std::int32_t i = static_cast<std::int32_t>(baixa(z));
    if (j >= 0x40900000) {  // z ≥ 1024
        if (((j - 0x40900000) | i) != 0 || pL + margemEstouro > z - pH) return estouro;
    } else if ((j & 0x7FFFFFFF) >= 0x4090CC00) {  // z ≤ −1075
        if (((j - static_cast<std::int32_t>(0xC090CC00)) | i) != 0 || pL <= z - pH) return anulado;
    }

    // 2^(pH + pL) = 2^n · 2^(rest), n the nearest whole number when |z| > 1/2.
    const std::int32_t iz = j & 0x7FFFFFFF;
    int k = (iz >> 20) - 0x3FF;
    int n = 0;
    if (iz > 0x3FE00000) {
        n = j + (0x00100000 >> (k + 1));
        k = ((n & 0x7FFFFFFF) >> 20) - 0x3FF;
        const double t = montar(n & ~(0x000FFFFF >> k), 0);
        n = ((n & 0x000FFFFF) | 0x00100000) >> (20 - k);
        if (j < 0) n = -n;
        pH -= t;
    }
    const double t = semBaixa(pL + pH);
    const double u = t * ln2Cabeca;
    const double v = (pL - (t - pH)) * ln2 + t * ln2Cauda;
    z = u + v;
    const double w = v - (z - u);
    const double t2 = z * z;
    const double t1 = z - t2 * (p1 + t2 * (p2 + t2 * (p3 + t2 * (p4 + t2 * p5))));
    const double r = (z * t1) / (t1 - 2.0) - (w + z * w);
    z = 1.0 - (r - z);
    j = alta(z) + (n << 20);
    if ((j >> 20) <= 0) return sinal * escalar(z, n);
    return sinal * montar(j, baixa(z));
}

}  // namespace motor
