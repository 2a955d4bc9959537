#include "motor/estrela_vetorial.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace motor {

std::uint32_t EstrelaVetorial::celulasAoAlcance(float angulo) {
    // Edges match when the wrapped float difference of their angles is within tolerance; the true
    // difference then exceeds the tolerance by at most rounding errors, far below this margin.
    constexpr float alcance = toleranciaAngulo + 1e-3f;
    const auto faixa = [](int de, int ate) {
        std::uint32_t bits = 0;
        for (int c = de; c <= ate; ++c)
            bits |= 1u << c;
        return bits;
    };
    const float de = angulo - alcance;
    const float ate = angulo + alcance;
    if (de < 0) return faixa(celula(de + angulos::pi2F), celulasGrade - 1) | faixa(0, celula(ate));
    if (ate >= angulos::pi2F)
        return faixa(celula(de), celulasGrade - 1) | faixa(0, celula(ate - angulos::pi2F));
    return faixa(celula(de), celula(ate));
}

EstrelaVetorial::EstrelaVetorial(std::span<const ArestaVizinha> estrela) {
    // Unused lanes get a length no edge can be within tolerance of.
    comprimentos_.fill(std::numeric_limits<std::int32_t>::min() / 2);
    for (std::size_t k = 0; k < estrela.size(); ++k) {
        comprimentos_[k] = estrela[k].forma.comprimento;
        referencias_[k] = estrela[k].forma.anguloReferencia;
        vizinhas_[k] = estrela[k].forma.anguloVizinho;
    }
    // Empty groups can never overlap a length window.
    menores_.fill(std::numeric_limits<std::int32_t>::max());
    maiores_.fill(std::numeric_limits<std::int32_t>::min());
    for (std::size_t k = 0; k < estrela.size(); ++k) {
        menores_[k / 4] = std::min(menores_[k / 4], estrela[k].forma.comprimento);
        maiores_[k / 4] = std::max(maiores_[k / 4], estrela[k].forma.comprimento);
    }
    for (const ArestaVizinha& a : estrela) {
        const std::uint32_t vizinhas = celulasAoAlcance(a.forma.anguloVizinho);
        for (std::uint32_t referencias = celulasAoAlcance(a.forma.anguloReferencia); referencias != 0;
             referencias &= referencias - 1)
            grade_[static_cast<std::size_t>(std::countr_zero(referencias))] |= vizinhas;
    }
}

}  // namespace motor
