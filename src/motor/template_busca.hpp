// The search template: minutiae in canonical order and, for each, its nearest neighbours as edges
// (its "star"), sorted by length.
#pragma once

#include <span>
#include <vector>

#include "motor/estrela_vetorial.hpp"
#include "motor/forma_aresta.hpp"
#include "motor/minucias.hpp"
#include "motor/tolerancias.hpp"
#include "motor/transparencia.hpp"

namespace motor {

// A candidate edge as root enumeration visits it: its shape, its index bins and the minutia it
// starts from.
struct ArestaRaiz {
    FormaAresta forma;
    ChaveAresta chave;
    int origem;
};

class TemplateBusca {
  public:
    TemplateBusca(int largura, int altura, std::vector<MinuciaInterna> minucias,
                  Transparencia& transparencia);

    int largura() const { return largura_; }
    int altura() const { return altura_; }
    const std::vector<MinuciaInterna>& minucias() const { return minucias_; }
    // All edge shapes, row by row: edge r x n + k runs from minutia r to minutia k.
    std::span<const FormaAresta> formas() const { return formas_; }
    // The shape of the edge from minutia `referencia` to minutia `vizinha`, computed once per template.
    const FormaAresta& forma(int referencia, int vizinha) const {
        return formas_[static_cast<std::size_t>(referencia) * minucias_.size() +
                       static_cast<std::size_t>(vizinha)];
    }
    // As a candidate: the edges whose probe matches give root pairs, in the order they are looked up
    // (spread over the template, long edges first), up to the look-up budget.
    std::span<const ArestaRaiz> arestasRaiz() const { return arestasRaiz_; }
    // The star of a minutia, ready for four-wide comparison.
    const EstrelaVetorial& estrelaVetorial(int minucia) const {
        return vetoriais_[static_cast<std::size_t>(minucia)];
    }
    std::span<const ArestaVizinha> estrela(int minucia) const {
        return {arestas_.data() + inicioEstrela_[static_cast<std::size_t>(minucia)],
                arestas_.data() + inicioEstrela_[static_cast<std::size_t>(minucia) + 1]};
    }

    // Hints the cache that the template is about to be compared as a candidate: its stars and
    // minutiae are read in an order no hardware prefetcher guesses.
    void antecipar() const;

  private:
    void listarArestasRaiz();

    int largura_;
    int altura_;
    std::vector<MinuciaInterna> minucias_;
    std::vector<FormaAresta> formas_;
    std::vector<ArestaVizinha> arestas_;
    std::vector<std::size_t> inicioEstrela_;
    std::vector<EstrelaVetorial> vetoriais_;
    std::vector<ArestaRaiz> arestasRaiz_;
};

// Root enumeration looks up at most this many candidate edges.
inline constexpr int buscasMaximasRaizes = 1633;

// Sorts by a pseudo-random key of the position (then position, direction, type), spreading
// neighbouring minutiae over the index range.
void ordenarCanonicamente(std::vector<MinuciaInterna>& minucias);

}  // namespace motor
