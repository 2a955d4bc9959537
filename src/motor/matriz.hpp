// Row-major matrices of pixels or blocks; x grows to the right, y downwards. Their memory comes from
// the work reserve current on the thread that makes them, if any.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "motor/reserva_trabalho.hpp"

namespace motor {

// Tag of the constructor that leaves the cells unset, for matrices whose every cell is written
// before it is read: large matrices are then not filled twice.
struct SemValorInicial {};

template <class T>
class Matriz {
  public:
    Matriz() = default;
    Matriz(int largura, int altura, T valor = T{})
        : largura_(largura), altura_(altura), dados_(static_cast<std::size_t>(largura) * altura, valor) {}
    Matriz(int largura, int altura, SemValorInicial)
        : largura_(largura), altura_(altura), dados_(static_cast<std::size_t>(largura) * altura) {}

    int largura() const { return largura_; }
    int altura() const { return altura_; }
    bool dentro(int x, int y) const { return x >= 0 && y >= 0 && x < largura_ && y < altura_; }

    T& operator()(int x, int y) { return dados_[indice(x, y)]; }
    const T& operator()(int x, int y) const { return dados_[indice(x, y)]; }
    // The value at (x, y), or `fora` for positions outside the matrix.
    T em(int x, int y, T fora) const { return dentro(x, y) ? (*this)(x, y) : fora; }

    T* linha(int y) { return dados_.data() + indice(0, y); }
    const T* linha(int y) const { return dados_.data() + indice(0, y); }
    std::span<T> dados() { return dados_; }
    std::span<const T> dados() const { return dados_; }

  private:
    std::size_t indice(int x, int y) const { return static_cast<std::size_t>(y) * largura_ + x; }

    int largura_ = 0;
    int altura_ = 0;
    std::vector<T, AlocadorTrabalho<T>> dados_;
};

// Booleans as bytes, always 0 or 1: cheap to address, safe to write from several threads in disjoint
// rows, and combined with bitwise operators (`^ 1` negates) in loops that vectorise.
using MatrizBool = Matriz<std::uint8_t>;

// A copy of the matrix with its outermost rows and columns false.
inline MatrizBool semBorda(const MatrizBool& m) {
    const int w = m.largura();
    MatrizBool r(w, m.altura());
    for (int y = 1; y + 1 < m.altura() && w > 2; ++y)
        std::copy(m.linha(y) + 1, m.linha(y) + w - 1, r.linha(y) + 1);
    return r;
}

struct Vetor2 {
    double x = 0;
    double y = 0;
};

}  // namespace motor
