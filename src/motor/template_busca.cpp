#include "motor/template_busca.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

namespace motor {

namespace {

constexpr std::size_t vizinhosPorMinucia = 9;
constexpr std::uint32_t primo = 1610612741u;
constexpr int divisaoArestaLonga = 58;

std::int32_t chaveCanonica(const MinuciaInterna& m) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(m.posicao.x) * primo + static_cast<std::uint32_t>(m.posicao.y)) * primo);
}

}  // namespace

void ordenarCanonicamente(std::vector<MinuciaInterna>& minucias) {
    std::stable_sort(minucias.begin(), minucias.end(), [](const MinuciaInterna& a, const MinuciaInterna& b) {
        return std::tuple(chaveCanonica(a), a.posicao.x, a.posicao.y, a.direcao, a.tipo) <
               std::tuple(chaveCanonica(b), b.posicao.x, b.posicao.y, b.direcao, b.tipo);
    });
}

TemplateBusca::TemplateBusca(int largura, int altura, std::vector<MinuciaInterna> minucias,
                             Transparencia& transparencia)
    : largura_(largura), altura_(altura), minucias_(std::move(minucias)) {
    ordenarCanonicamente(minucias_);
    const std::size_t n = minucias_.size();
    formas_.resize(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t k = 0; k < n; ++k)
            formas_[r * n + k] = formaAresta(minucias_[r], minucias_[k]);
    }
    std::vector<int> distancias(n);
    std::vector<ArestaVizinha> estrela;
    inicioEstrela_.push_back(0);
    for (std::size_t r = 0; r < n; ++r) {
        int limite = std::numeric_limits<int>::max();
        if (n - 1 > vizinhosPorMinucia) {
            for (std::size_t k = 0; k < n; ++k)
                distancias[k] = (minucias_[k].posicao - minucias_[r].posicao).normaQuadrada();
            std::nth_element(distancias.begin(), distancias.begin() + vizinhosPorMinucia, distancias.end());
            limite = distancias[vizinhosPorMinucia];
        }
        estrela.clear();
        for (std::size_t k = 0; k < n; ++k) {
            if (k == r || (minucias_[k].posicao - minucias_[r].posicao).normaQuadrada() > limite) continue;
            estrela.push_back({formas_[r * n + k], static_cast<int>(k)});
        }
        std::sort(estrela.begin(), estrela.end(), [](const ArestaVizinha& a, const ArestaVizinha& b) {
            return std::tie(a.forma.comprimento, a.vizinha) < std::tie(b.forma.comprimento, b.vizinha);
        });
        estrela.resize(std::min(estrela.size(), vizinhosPorMinucia));
        arestas_.insert(arestas_.end(), estrela.begin(), estrela.end());
        vetoriais_.emplace_back(estrela);
        inicioEstrela_.push_back(arestas_.size());
    }
    listarArestasRaiz();
    // Building a search template cannot fail: a sink that refuses data only loses that data.
    Publicador publicar(transparencia);
    publicar("shuffled-minutiae", minucias_);
    publicar("edge-table", *this);
}

namespace {

template <class T>
void anteciparLinhas(const std::vector<T>& v) {
    constexpr std::size_t linha = 64;
    const char* inicio = reinterpret_cast<const char*>(v.data());
    const std::size_t bytes = v.size() * sizeof(T);
    for (std::size_t i = 0; i < bytes; i += linha)
        __builtin_prefetch(inicio + i);
}

}  // namespace

void TemplateBusca::antecipar() const {
    anteciparLinhas(arestas_);
    anteciparLinhas(minucias_);
}

// Pairs (r, r + period) for growing periods, each period split into phases so that consecutive
// look-ups start from minutiae far apart in the canonical order; all long edges come first.
void TemplateBusca::listarArestasRaiz() {
    const int n = static_cast<int>(minucias_.size());
    for (const bool curtas : {false, true}) {
        for (int periodo = 1; periodo < n; ++periodo) {
            for (int fase = 0; fase <= periodo; ++fase) {
                for (int r = fase; r < n; r += periodo + 1) {
                    const FormaAresta& f = forma(r, (r + periodo) % n);
                    if ((f.comprimento >= divisaoArestaLonga) == curtas) continue;
                    arestasRaiz_.push_back({f, chaveAresta(f), r});
                    if (static_cast<int>(arestasRaiz_.size()) >= buscasMaximasRaizes) return;
                }
            }
        }
    }
}

}  // namespace motor
