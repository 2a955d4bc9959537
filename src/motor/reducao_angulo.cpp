#include "motor/reducao_angulo.hpp"

#include <algorithm>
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

// The bits of 2/π after the binary point, 24 a number: 1584 bits, enough for the largest doubles.
// (Generated from π by Machin's formula.)
constexpr std::array<std::int32_t, 66> doisSobrePi24{
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62, 0x95993C, 0x439041, 0xFE5163, 0xABDEBB,
    0xC561B7, 0x246E3A, 0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129, 0xA73EE8, 0x8235F5,
    0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41, 0x3991D6, 0x398353, 0x39F49C, 0x845F8B, 0xBDF928, 0x3B1FF8,
    0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF, 0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D,
    0x7527BA, 0xC7EBE5, 0xF17B3D, 0x0739F7, 0x8A5292, 0xEA6BFB, 0x5FB11F, 0x8D5D08, 0x560330, 0x46FC7B,
    0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3, 0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880,
    0x4D7327, 0x310606, 0x1556CA, 0x73A8C9, 0x60E27B, 0xC08C6B};

// π/2 in pieces of 24 significant bits.
constexpr std::array<double, 8> meioPi24{1.57079625129699707031e+00, 7.54978941586159635335e-08,
                                         5.39030252995776476554e-15, 3.28200341580791294123e-22,
                                         1.27065575308067607349e-29, 1.22933308981111328932e-36,
                                         2.73370053816464559624e-44, 2.16741683877804819444e-51};

constexpr double dois24 = 16777216.0;
constexpr double umSobreDois24 = 5.96046447753906250000e-08;

// |x| > 2^19·π/2, finite: x·2/π in exact pieces of 24 bits (x as three 24-bit digits times the
// digits of 2/π that matter, those that only add multiples of 8 left out), its whole part taken to
// the nearest, more digits of 2/π brought in while the fraction cancels, and the fraction times π/2
// summed from its smallest terms up into a head and a tail.
AnguloReduzido reduzirEnorme(double x) {
    constexpr int termos = 4;  // digits of 2/π beyond x's own, for double precision
    const std::int32_t ix = alta(x) & 0x7FFFFFFF;
    const int e0 = (ix >> 20) - 1046;  // |x| = z·2^e0 with z in [2^23, 2^24)
    double z = palavras::montar(ix - (e0 << 20), palavras::baixa(x));
    std::array<double, 3> digitosX{};
    for (int i = 0; i < 2; ++i) {
        digitosX[static_cast<std::size_t>(i)] = static_cast<double>(static_cast<std::int32_t>(z));
        z = (z - digitosX[static_cast<std::size_t>(i)]) * dois24;
    }
    digitosX[2] = z;
    int nx = 3;
    while (digitosX[static_cast<std::size_t>(nx - 1)] == 0.0)
        --nx;
    const int jx = nx - 1;
    const int jv = std::max((e0 - 3) / 24, 0);  // first digit of 2/π whose products are not multiples of 8
    int q0 = e0 - 24 * (jv + 1);                // scale of the last whole digit

    std::array<double, 20> f{};  // digits of 2/π from jv − jx on
    std::array<double, 20> q{};  // the product's digits (as doubles), most significant first
    auto digito = [&](int j) {
        return j < 0 ? 0.0 : static_cast<double>(doisSobrePi24[static_cast<std::size_t>(j)]);
    };
    auto produto = [&](int i) {
        double soma = 0;
        for (int j = 0; j <= jx; ++j)
            soma += digitosX[static_cast<std::size_t>(j)] * f[static_cast<std::size_t>(jx + i - j)];
        return soma;
    };
    for (int i = 0; i <= jx + termos; ++i)
        f[static_cast<std::size_t>(i)] = digito(jv - jx + i);
    for (int i = 0; i <= termos; ++i)
        q[static_cast<std::size_t>(i)] = produto(i);

    int jz = termos;
    std::array<std::int32_t, 20> iq{};  // the fraction's 24-bit digits, most significant first
    int n;
    int ih;
    for (;;) {
        // Carries from the least significant product up: iq[0 … jz−1], z the whole part above them.
        z = q[static_cast<std::size_t>(jz)];
        for (int i = 0, j = jz; j > 0; ++i, --j) {
            const double alto = static_cast<double>(static_cast<std::int32_t>(umSobreDois24 * z));
            iq[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(z - dois24 * alto);
            z = q[static_cast<std::size_t>(j - 1)] + alto;
        }
        z = std::ldexp(z, q0);
        z -= 8.0 * std::floor(z * 0.125);
        n = static_cast<int>(z);
        z -= n;
        ih = 0;  // 0: fraction < 1/2; otherwise it is taken from 1 and n goes up
        std::int32_t& ultimo = iq[static_cast<std::size_t>(jz - 1)];
        if (q0 > 0) {
            const std::int32_t inteiros = ultimo >> (24 - q0);
            n += inteiros;
            ultimo -= inteiros << (24 - q0);
            ih = ultimo >> (23 - q0);
        } else if (q0 == 0) {
            ih = ultimo >> 23;
        } else if (z >= 0.5) {
            ih = 2;
        }
        if (ih > 0) {
            ++n;
            bool emprestimo = false;
            for (int i = 0; i < jz; ++i) {
                std::int32_t& d = iq[static_cast<std::size_t>(i)];
                if (emprestimo) {
                    d = 0xFFFFFF - d;
                } else if (d != 0) {
                    emprestimo = true;
                    d = 0x1000000 - d;
                }
            }
            if (q0 == 1) ultimo &= 0x7FFFFF;
            if (q0 == 2) ultimo &= 0x3FFFFF;
            if (ih == 2) {
                z = 1.0 - z;
                if (emprestimo) z -= std::ldexp(1.0, q0);
            }
        }
        if (z != 0.0) break;
        std::int32_t resto = 0;
        for (int i = jz - 1; i >= termos; --i)
            resto |= iq[static_cast<std::size_t>(i)];
        if (resto != 0) break;
        // The fraction's leading digits all cancelled: bring in as many more digits of 2/π.
        int k = 1;
        while (iq[static_cast<std::size_t>(termos - k)] == 0)
            ++k;
        for (int i = jz + 1; i <= jz + k; ++i) {
            f[static_cast<std::size_t>(jx + i)] = digito(jv + i);
            q[static_cast<std::size_t>(i)] = produto(i);
        }
        jz += k;
    }

    // Drop the fraction's zero digits at the bottom, or put z's bits back in as the last digit(s).
    if (z == 0.0) {
        --jz;
        q0 -= 24;
        while (iq[static_cast<std::size_t>(jz)] == 0) {
            --jz;
            q0 -= 24;
        }
    } else {
        z = std::ldexp(z, -q0);
        if (z >= dois24) {
            const double alto = static_cast<double>(static_cast<std::int32_t>(umSobreDois24 * z));
            iq[static_cast<std::size_t>(jz)] = static_cast<std::int32_t>(z - dois24 * alto);
            ++jz;
            q0 += 24;
            iq[static_cast<std::size_t>(jz)] = static_cast<std::int32_t>(alto);
        } else {
            iq[static_cast<std::size_t>(jz)] = static_cast<std::int32_t>(z);
        }
    }

    // The fraction's digits as doubles, then times π/2 digit by digit, smallest terms first.
    double escala = std::ldexp(1.0, q0);
    for (int i = jz; i >= 0; --i) {
        q[static_cast<std::size_t>(i)] = escala * static_cast<double>(iq[static_cast<std::size_t>(i)]);
        escala *= umSobreDois24;
    }
    std::array<double, 20> fq{};
    for (int i = jz; i >= 0; --i) {
        double soma = 0;
        for (int k = 0; k <= termos && k <= jz - i; ++k)
            soma += meioPi24[static_cast<std::size_t>(k)] * q[static_cast<std::size_t>(i + k)];
        fq[static_cast<std::size_t>(jz - i)] = soma;
    }
    double cabeca = 0;
    for (int i = jz; i >= 0; --i)
        cabeca += fq[static_cast<std::size_t>(i)];
    double cauda = fq[0] - cabeca;
    for (int i = 1; i <= jz; ++i)
        cauda += fq[static_cast<std::size_t>(i)];
    if (ih != 0) {
        cabeca = -cabeca;
        cauda = -cauda;
    }
    if (alta(x) < 0) return {(-n) & 3, -cabeca, -cauda};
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
