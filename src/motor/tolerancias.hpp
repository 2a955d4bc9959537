// Matching tolerances: edges agree when their lengths differ by at most 13 pixels and each of their
// angles by at most 10 degrees (in float, as the edge angles are).
#pragma once

#include "motor/angulos.hpp"
#include "motor/forma_aresta.hpp"

namespace motor {

inline constexpr int toleranciaDistancia = 13;
inline constexpr float toleranciaAngulo = angulos::piF / 180.0f * 10.0f;
inline constexpr float complementoTolerancia = angulos::complementarF(toleranciaAngulo);
// Angle bins of the edge index: ceil(2π / tolerance).
inline constexpr int binsAngulo = [] {
    const double v = angulos::pi2 / toleranciaAngulo;
    const int i = static_cast<int>(v);
    return i < v ? i + 1 : i;
}();

// Evaluated without short-circuit branches: the outcome is unpredictable, so selects and bitwise
// operations are cheaper than jumps.
// The directed difference a − b is wrapped into [0, 2π) by adding 2π when negative: both outcomes
// are tested and the sign picks one.
inline bool angulosCompativeis(float a, float b) {
    const float r = a - b;
    const float ajustado = r + angulos::pi2F;
    const bool negativa = r < 0;
    const bool direta = (r <= toleranciaAngulo) | (r >= complementoTolerancia);
    const bool somada = (ajustado <= toleranciaAngulo) | (ajustado >= complementoTolerancia);
    return (negativa & somada) | (!negativa & direta);
}

// Likewise without short-circuit branches.
inline bool formasCompativeis(const FormaAresta& a, const FormaAresta& b) {
    const int dc = a.comprimento - b.comprimento;
    const bool referencia = angulosCompativeis(a.anguloReferencia, b.anguloReferencia);
    const bool vizinho = angulosCompativeis(a.anguloVizinho, b.anguloVizinho);
    return (dc <= toleranciaDistancia) & (-dc <= toleranciaDistancia) & referencia & vizinho;
}

inline int binAngulo(float a) {
    return static_cast<int>(a / toleranciaAngulo);
}

// The bins of an edge in the probe's edge index.
struct ChaveAresta {
    int referencia = 0;
    int vizinha = 0;
    int comprimento = 0;
};

inline ChaveAresta chaveAresta(const FormaAresta& f) {
    return {binAngulo(f.anguloReferencia), binAngulo(f.anguloVizinho), f.comprimento / toleranciaDistancia};
}

}  // namespace motor
