// Growth of one pairing tree from a root pair of minutiae, and its score.
#pragma once

#include <cstdint>
#include <vector>

#include "motor/template_busca.hpp"

namespace motor {

// A pair of the tree, in the order pairs joined it.
struct ParMinucias {
    int sonda = 0;
    int candidata = 0;
    int arestasApoio = 0;  // tree-external edges that confirm this pair
};

struct Pontuacao {
    double bruta = 0;    // the raw total, on the scale of the 27.24 threshold
    double moldada = 0;  // the reshaped score, roughly 10·log10(1 / false match rate)
    int pares = 0;
    int apoio = 0;
    int raizes = 0;
};

// Reusable working memory of one thread's matching.
class Pareamento {
  public:
    // Starts the comparison of two templates; the trees of all its roots share what is learnt.
    void iniciar(const TemplateBusca& sonda, const TemplateBusca& candidata);

    // Grows the tree from the root pair over the two templates' stars and returns its score
    // (`moldada` and `raizes` left 0).
    Pontuacao parear(int raizSonda, int raizCandidata);

  private:
    // Which neighbour pairs the stars of a (probe, candidate) pair agree on depends on that pair alone,
    // and the trees of one comparison meet the same pairs again and again: each list is computed once
    // per comparison, with what the pair adds to the tree's shape errors when it joins through that
    // edge.
    struct Vizinhanca {
        int sonda;
        int candidata;
        int distancia;  // length of the candidate edge, the queue priority
        int erroDistancia;
        float erroReferencia;
        float erroVizinho;
    };
    // The neighbour list of a pair: valid when `comparacao` is the current comparison number.
    struct Faixa {
        std::uint32_t comparacao;
        std::uint32_t inicio;
        std::uint32_t fim;
    };
    // A pair waiting in the queue: reached from tree pair `origem` over the edge of `vizinhanca`.
    struct ParFila {
        int sonda;
        int candidata;
        int distancia;
        int origem;
        std::uint32_t vizinhanca;
    };

    void empilhar(const ParFila& p);
    ParFila desempilhar();
    void acrescentar(int sonda, int candidata);
    void coletar(int ref);
    void listarVizinhanca(int sonda, int candidata, Faixa& faixa);
    void apoiar(const ParFila& p);
    Pontuacao pontuar() const;

    const TemplateBusca* sonda_ = nullptr;
    const TemplateBusca* candidata_ = nullptr;
    std::vector<ParFila> fila_;        // binary min-heap on distancia
    std::vector<ParMinucias> arvore_;  // pairs in the order they joined
    std::vector<int> porSonda_;        // tree index per probe minutia, or -1
    std::vector<int> porCandidata_;
    // The shape errors of the tree's edges, summed in the order the pairs joined.
    int erroDistancia_ = 0;
    float erroAngulo_ = 0;

    std::uint32_t comparacao_ = 0;
    std::vector<Faixa> faixas_;  // per (probe, candidate) pair, probe-major
    std::vector<Vizinhanca> vizinhancas_;
};

// Reshapes a raw score so that it grows about 10 per tenfold drop in false match rate.
double moldarPontuacao(double bruta);

}  // namespace motor
