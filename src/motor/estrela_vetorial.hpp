// A minutia's star laid out for four-wide SSE2 comparison: which of its edges match a given edge
// within the length and angle tolerances, as a bit mask in star order. Most edges match none: a
// coarse grid of the angle pairs the star can reach turns those away before any exact test.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "motor/forma_aresta.hpp"
#include "motor/tolerancias.hpp"

namespace motor {

class EstrelaVetorial {
  public:
    static constexpr int capacidade = 12;
    static constexpr int grupos = capacidade / 4;

    explicit EstrelaVetorial(std::span<const ArestaVizinha> estrela);

    // Bit k set when edge k of the star is compatible with `aresta` (edge k first, `aresta` second
    // in the directed angle differences).
    std::uint32_t compativeis(const FormaAresta& aresta) const {
        if (((grade_[celula(aresta.anguloReferencia)] >> celula(aresta.anguloVizinho)) & 1u) == 0) return 0;
        const __m128i minimo = _mm_set1_epi32(aresta.comprimento - toleranciaDistancia - 1);
        const __m128i maximo = _mm_set1_epi32(aresta.comprimento + toleranciaDistancia + 1);
        const __m128 ref = _mm_set1_ps(aresta.anguloReferencia);
        const __m128 viz = _mm_set1_ps(aresta.anguloVizinho);
        std::uint32_t bits = 0;
        // The star is sorted by length: only the groups overlapping [length − 13, length + 13] can match.
        int g = 0;
        while (g < grupos && maiores_[static_cast<std::size_t>(g)] < aresta.comprimento - toleranciaDistancia)
            ++g;
        for (;
             g < grupos && menores_[static_cast<std::size_t>(g)] <= aresta.comprimento + toleranciaDistancia;
             ++g) {
            const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(comprimentos_.data() + 4 * g));
            const __m128i okComprimento =
                _mm_and_si128(_mm_cmpgt_epi32(c, minimo), _mm_cmplt_epi32(c, maximo));
            const __m128 ok = _mm_and_ps(_mm_castsi128_ps(okComprimento),
                                         _mm_and_ps(dentro(_mm_load_ps(referencias_.data() + 4 * g), ref),
                                                    dentro(_mm_load_ps(vizinhas_.data() + 4 * g), viz)));
            bits |= static_cast<std::uint32_t>(_mm_movemask_ps(ok)) << (4 * g);
        }
        return bits;
    }

  private:
    // Cells of the angle grid per axis, each 2π / 32 wide.
    static constexpr int celulasGrade = 32;

    // The grid cell of an angle in [0, 2π).
    static int celula(float angulo) {
        constexpr float escala = static_cast<float>(celulasGrade / angulos::pi2);
        return std::min(static_cast<int>(angulo * escala), celulasGrade - 1);
    }
    // The cells of the angles within tolerance of `angulo` (with a margin for rounding), one bit each.
    static std::uint32_t celulasAoAlcance(float angulo);

    // Per lane: the directed difference a − b, wrapped into [0, 2π), within the tolerance of 0 or 2π.
    static __m128 dentro(__m128 a, __m128 b) {
        const __m128 r = _mm_sub_ps(a, b);
        const __m128 negativa = _mm_cmplt_ps(r, _mm_setzero_ps());
        const __m128 d = _mm_or_ps(_mm_and_ps(negativa, _mm_add_ps(r, _mm_set1_ps(angulos::pi2F))),
                                   _mm_andnot_ps(negativa, r));
        return _mm_or_ps(_mm_cmple_ps(d, _mm_set1_ps(toleranciaAngulo)),
                         _mm_cmpge_ps(d, _mm_set1_ps(complementoTolerancia)));
    }

    alignas(16) std::array<std::int32_t, capacidade> comprimentos_;
    std::array<std::int32_t, grupos> menores_;  // shortest and longest length of each group of four
    std::array<std::int32_t, grupos> maiores_;
    alignas(16) std::array<float, capacidade> referencias_{};
    alignas(16) std::array<float, capacidade> vizinhas_{};
    // Per reference-angle cell, the neighbour-angle cells that some edge of the star can match.
    std::array<std::uint32_t, celulasGrade> grade_{};
};

}  // namespace motor
