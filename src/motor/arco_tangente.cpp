// Arc tangent: the argument moved near 0, 1/2, 1 or 3/2 (or inverted above 2.4375), where atan is known
// to double-double precision, and an odd polynomial of degree 23 on what is left; atan2 built on it.
#include <array>
#include <cmath>
#include <cstdint>

#include "motor/matematica.hpp"
#include "motor/palavras_double.hpp"

namespace motor {

namespace {

using palavras::alta;
using palavras::baixa;

// atan(0.5), atan(1), atan(1.5) and π/2, as heads and tails.
constexpr std::array<double, 4> atanCabeca{4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                           9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr std::array<double, 4> atanCauda{2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                          1.39033110312309984516e-17, 6.12323399573676603587e-17};
constexpr std::array<double, 11> coeficientes{
    3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
    -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
    6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
    -3.65315727442169155270e-02, 1.62858201153657823623e-02};

constexpr double pi = 3.1415926535897931160e+00;
constexpr double piCauda = 1.2246467991473531772e-16;
constexpr double meioPi = 1.5707963267948965580e+00;
constexpr double quartoPi = 7.8539816339744827900e-01;

bool naoNumero(std::int32_t ix, std::uint32_t baixo) {
    return ix > 0x7FF00000 || (ix == 0x7FF00000 && baixo != 0);
}

}  // namespace

double arcoTangente(double x) {
    const std::int32_t hx = alta(x);
    const std::int32_t ix = hx & 0x7FFFFFFF;
    if (ix >= 0x44100000) {  // |x| ≥ 2^66: ±π/2 (or NaN)
        if (naoNumero(ix, baixa(x))) return x + x;
        return hx > 0 ? atanCabeca[3] + atanCauda[3] : -atanCabeca[3] - atanCauda[3];
    }
    int faixa = -1;
    if (ix < 0x3FDC0000) {              // |x| < 0.4375
        if (ix < 0x3E200000) return x;  // |x| < 2^-29
    } else {
        x = std::fabs(x);
        if (ix < 0x3FF30000) {      // |x| < 1.1875
            if (ix < 0x3FE60000) {  // 7/16 ≤ |x| < 11/16
                faixa = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {  // 11/16 ≤ |x| < 19/16
                faixa = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000) {  // |x| < 2.4375
            faixa = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {  // 2.4375 ≤ |x| < 2^66
            faixa = 3;
            x = -1.0 / x;
        }
    }
    const auto& a = coeficientes;
    const double z = x * x;
    const double w = z * z;
    // Odd and even coefficients summed apart: two short chains instead of one long one.
    const double s1 = z * (a[0] + w * (a[2] + w * (a[4] + w * (a[6] + w * (a[8] + w * a[10])))));
    const double s2 = w * (a[1] + w * (a[3] + w * (a[5] + w * (a[7] + w * a[9]))));
    if (faixa < 0) return x - x * (s1 + s2);
    const auto f = static_cast<std::size_t>(faixa);
    const double r = atanCabeca[f] - ((x * (s1 + s2) - atanCauda[f]) - x);
    return hx < 0 ? -r : r;
}

double arcoTangente2(double y, double x) {
    const std::int32_t hx = alta(x);
    const std::int32_t ix = hx & 0x7FFFFFFF;
    const std::uint32_t lx = baixa(x);
    const std::int32_t hy = alta(y);
    const std::int32_t iy = hy & 0x7FFFFFFF;
    const std::uint32_t ly = baixa(y);
    if (naoNumero(ix, lx) || naoNumero(iy, ly)) return x + y;
    if (x == 1.0) return arcoTangente(y);
    // Quadrant: bit 0 the sign of y, bit 1 the sign of x.
    const int m = (hy < 0 ? 1 : 0) | (hx < 0 ? 2 : 0);
    if ((iy | static_cast<std::int32_t>(ly)) == 0) {  // y = ±0
        switch (m) {
            case 0:
            case 1:
                return y;
            case 2:
                return pi;
            default:
                return -pi;
        }
    }
    if ((ix | static_cast<std::int32_t>(lx)) == 0) return hy < 0 ? -meioPi : meioPi;  // x = ±0
    if (ix == 0x7FF00000) {                                                           // x = ±∞
        if (iy == 0x7FF00000) {
            switch (m) {
                case 0:
                    return quartoPi;
                case 1:
                    return -quartoPi;
                case 2:
                    return 3.0 * quartoPi;
                default:
                    return -3.0 * quartoPi;
            }
        }
        switch (m) {
            case 0:
                return 0.0;
            case 1:
                return -0.0;
            case 2:
                return pi;
            default:
                return -pi;
        }
    }
    if (iy == 0x7FF00000) return hy < 0 ? -meioPi : meioPi;  // y = ±∞

    // |y/x| by the difference of the exponents: the quotient itself only where it cannot overflow.
    const int k = (iy - ix) >> 20;
    double z;
    if (k > 60) {
        z = meioPi + 0.5 * piCauda;
    } else if (hx < 0 && k < -60) {
        z = 0.0;
    } else {
        z = arcoTangente(std::fabs(y / x));
    }
    switch (m) {
        case 0:
            return z;
        case 1:
            return -z;
        case 2:
            return pi - (z - piCauda);
        default:
            return (z - piCauda) - pi;
    }
}

}  // namespace motor
