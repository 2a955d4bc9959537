#include "motor/reducao_angulo.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "motor/palavras_double.hpp"

namespace motor {

namespace {

using palavras::alta;

constexpr double doisSobrePi = 6.36619772367581382433e-01;
// π/2 in three pieces of 33 significant bits each, with the tails left after each piece.
constexpr double meioPi1 = 1.57079632673412561417e+00;
constexpr double meioPi1Cauda = 6.07710050650619224932e-11;
constexpr double meioPi2 = 6.07710050630396597660e-11;
constexpr double meioPi2Cauda = 2.02226624879595063154e-21;
constexpr double meioPi3 = 2.02226624871116645580e-21;
constexpr double meioPi3Cauda = 8.47842766036889956997e-32;
// π/2 as a head and a tail, for the reduction of huge arguments.
constexpr double meioPiCabeca = 1.5707963267948966;
constexpr double meioPiCauda = 6.123233995736766e-17;

// The bits of 2/π after the binary point, 32 a word: enough for the largest doubles, whose reduction
// needs the bits from the 969th on, plus 224 more. (Generated from π by Machin's formula.)
constexpr std::array<std::uint32_t, 40> bitsDoisSobrePi{
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D};

// 32 bits of 2/π starting at bit `k` after the point (k ≥ 1).
std::uint32_t palavraDoisSobrePi(int k) {
    const int i = (k - 1) / 32;
    const int d = (k - 1) % 32;
    const std::uint64_t par = static_cast<std::uint64_t>(bitsDoisSobrePi[static_cast<std::size_t>(i)]) << 32 |
                              bitsDoisSobrePi[static_cast<std::size_t>(i) + 1];
    return static_cast<std::uint32_t>(par >> (32 - d));
}

// Product of two doubles as an exact head and tail (Dekker), without fused multiply-add.
struct Soma2 {
    double cabeca;
    double cauda;
};
Soma2 produtoExato(double a, double b) {
    constexpr double divisor = 134217729.0;  // 2^27 + 1 splits a double into two 26-bit halves
    const double ca = divisor * a;
    const double aa = ca - (ca - a);
    const double ab = a - aa;
    const double cb = divisor * b;
    const double ba = cb - (cb - b);
    const double bb = b - ba;
    const double p = a * b;
    return {p, ((aa * ba - p) + aa * bb + ab * ba) + ab * bb};
}

// |x| ≥ 2^19·π/2: x·2/π computed exactly in integers over the bits of 2/π that matter (those whose
// products with x are multiples of 8 are left out), its fraction taken to the nearest whole number
// and multiplied by π/2 in double-double.
AnguloReduzido reduzirEnorme(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(x));
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int expoente = static_cast<int>(bits >> 52) - 1075;  // |x| = mantissa · 2^expoente
    const int primeiro = expoente - 2 > 1 ? expoente - 2 : 1;
    constexpr int palavras = 7;
    constexpr int bitsJanela = 32 * palavras;
    std::array<std::uint32_t, palavras> janela{};  // least significant word first
    for (int i = 0; i < palavras; ++i)
        janela[static_cast<std::size_t>(palavras - 1 - i)] = palavraDoisSobrePi(primeiro + 32 * i);

    std::array<std::uint32_t, palavras + 2> produto{};
    const std::uint64_t m[2] = {mantissa & 0xFFFFFFFF, mantissa >> 32};
    for (std::size_t a = 0; a < 2; ++a) {
        std::uint64_t transporte = 0;
        for (std::size_t b = 0; b < janela.size(); ++b) {
            const std::uint64_t t = m[a] * janela[b] + produto[a + b] + transporte;
            produto[a + b] = static_cast<std::uint32_t>(t);
            transporte = t >> 32;
        }
        produto[a + janela.size()] += static_cast<std::uint32_t>(transporte);
    }

    // The product is x·2/π scaled by 2^fracao (mod 8): bit `fracao` is the units bit.
    const int fracao = primeiro + bitsJanela - 1 - expoente;
    auto bit = [&](int i) { return (produto[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1U; };
    int n = static_cast<int>(bit(fracao) | bit(fracao + 1) << 1 | bit(fracao + 2) << 2);
    const bool acima = bit(fracao - 1) != 0;  // fraction ≥ 1/2: round up, the remainder is negative
    if (acima) {
        ++n;
        // Two's complement of the fraction bits.
        std::uint64_t transporte = 1;
        for (int w = 0; w * 32 < fracao; ++w) {
            const std::uint32_t mascara = (w + 1) * 32 <= fracao ? 0xFFFFFFFF : (1U << (fracao % 32)) - 1;
            const std::uint64_t t =
                static_cast<std::uint64_t>(~produto[static_cast<std::size_t>(w)] & mascara) + transporte;
            produto[static_cast<std::size_t>(w)] = static_cast<std::uint32_t>(t) & mascara;
            transporte = t >> 32;
        }
    }
    // The fraction's first 106 significant bits, as a head and a tail.
    int topo = fracao - 1;
    while (topo >= 0 && bit(topo) == 0)
        --topo;
    auto pedaco = [&](int de) {
        std::uint64_t v = 0;
        for (int i = de; i > de - 53; --i)
            v = v << 1 | (i >= 0 ? bit(i) : 0U);
        return static_cast<double>(v);
    };
    const double fCabeca = std::ldexp(pedaco(topo), topo - 52 - fracao);
    const double fCauda = std::ldexp(pedaco(topo - 53), topo - 105 - fracao);
    const Soma2 p = produtoExato(fCabeca, meioPiCabeca);
    const double resto = p.cauda + (fCabeca * meioPiCauda + fCauda * meioPiCabeca);
    double cabeca = p.cabeca + resto;
    double cauda = resto - (cabeca - p.cabeca);
    if (acima) {
        cabeca = -cabeca;
        cauda = -cauda;
    }
    if (x < 0) return {(-n) & 3, -cabeca, -cauda};
    return {n & 3, cabeca, cauda};
}

// The high words of n·π/2 for n = 1 … 32: an argument that shares its high word with one of them
// loses many bits in the first subtraction and takes the longer reduction.
constexpr std::array<std::int32_t, 32> altasMultiplosMeioPi{
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB, 0x402921FB,
    0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB,
    0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB};

}  // namespace

AnguloReduzido reduzirPorMeioPi(double x) {
    const std::int32_t hx = alta(x);
    const std::int32_t ix = hx & 0x7FFFFFFF;
    if (ix < 0x4002D97C) {  // |x| < 3π/4: n = ±1
        const double s = hx > 0 ? 1.0 : -1.0;
        double z = x - s * meioPi1;
        if (ix != 0x3FF921FB) {
            const double cabeca = z - s * meioPi1Cauda;
            return {hx > 0 ? 1 : 3, cabeca, (z - cabeca) - s * meioPi1Cauda};
        }
        z -= s * meioPi2;  // near π/2 itself: 33 more bits of π/2
        const double cabeca = z - s * meioPi2Cauda;
        return {hx > 0 ? 1 : 3, cabeca, (z - cabeca) - s * meioPi2Cauda};
    }
    if (ix > 0x413921FB) return reduzirEnorme(x);

    // Medium arguments: n·π/2 subtracted in pieces (Cody and Waite), as many as the cancellation needs.
    const double t = std::fabs(x);
    const int n = static_cast<int>(t * doisSobrePi + 0.5);
    const double fn = n;
    double r = t - fn * meioPi1;
    double w = fn * meioPi1Cauda;
    double cabeca = r - w;
    if (n >= 32 || ix == altasMultiplosMeioPi[static_cast<std::size_t>(n - 1)]) {
        const int j = ix >> 20;
        if (j - ((alta(cabeca) >> 20) & 0x7FF) > 16) {
            double anterior = r;
            w = fn * meioPi2;
            r = anterior - w;
            w = fn * meioPi2Cauda - ((anterior - r) - w);
            cabeca = r - w;
            if (j - ((alta(cabeca) >> 20) & 0x7FF) > 49) {
                anterior = r;
                w = fn * meioPi3;
                r = anterior - w;
                w = fn * meioPi3Cauda - ((anterior - r) - w);
                cabeca = r - w;
            }
        }
    }
    const double cauda = (r - cabeca) - w;
    if (hx < 0) return {(-n) & 3, -cabeca, -cauda};
    return {n & 3, cabeca, cauda};
}

}  // namespace motor
