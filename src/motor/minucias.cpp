#include "motor/minucias.hpp"

#include <algorithm>

#include "motor/angulos.hpp"
#include "motor/matematica.hpp"

namespace motor {

namespace {

constexpr int salto = 1;
constexpr int amostraDirecao = 21;
constexpr double deslocamentoMascara = 10.06;
constexpr int raioNuvem = 20;
constexpr int nuvemMaxima = 4;
constexpr std::size_t minuciasMaximas = 100;
constexpr std::size_t posicaoVizinho = 5;

float direcaoDaAresta(const Esqueleto& e, int aresta) {
    const int n = e.tamanho(aresta);
    int primeiro = salto;
    int ultimo = amostraDirecao;
    if (ultimo >= n) {
        const int recuo = ultimo - n + 1;
        ultimo -= recuo;
        primeiro -= recuo;
    }
    primeiro = std::max(primeiro, 0);
    const Ponto a = e.ponto(aresta, primeiro);
    const Ponto b = e.ponto(aresta, ultimo);
    return static_cast<float>(angulos::angulo(b.x - a.x, b.y - a.y));
}

}  // namespace

void coletarMinucias(const Esqueleto& esqueleto, TipoMinucia tipo, std::vector<MinuciaInterna>& saida) {
    for (const int no : esqueleto.nos()) {
        const std::vector<int>& arestas = esqueleto.arestasDe(no);
        if (arestas.size() != 1) continue;
        saida.push_back({esqueleto.posicao(no), direcaoDaAresta(esqueleto, arestas[0]), tipo});
    }
}

void filtrarPelaMascara(std::vector<MinuciaInterna>& minucias, const MatrizBool& mascaraInterna) {
    std::erase_if(minucias, [&](const MinuciaInterna& m) {
        const double d = m.direcao;
        const Ponto atras = m.posicao + Ponto{arredondar(cosseno(d) * -deslocamentoMascara),
                                              arredondar(seno(d) * -deslocamentoMascara)};
        return !mascaraInterna.em(atras.x, atras.y, false);
    });
}

void removerNuvens(std::vector<MinuciaInterna>& minucias) {
    std::vector<bool> remover(minucias.size());
    for (std::size_t i = 0; i < minucias.size(); ++i) {
        int vizinhos = 0;
        for (std::size_t j = 0; j < minucias.size(); ++j) {
            if (j != i &&
                (minucias[j].posicao - minucias[i].posicao).normaQuadrada() <= raioNuvem * raioNuvem) {
                ++vizinhos;
            }
        }
        remover[i] = vizinhos > nuvemMaxima;
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < minucias.size(); ++i) {
        if (!remover[i]) minucias[k++] = minucias[i];
    }
    minucias.resize(k);
}

void limitarMinucias(std::vector<MinuciaInterna>& minucias) {
    if (minucias.size() <= minuciasMaximas) return;
    std::vector<std::pair<int, MinuciaInterna>> chaves;
    std::vector<int> distancias(minucias.size());
    for (const MinuciaInterna& m : minucias) {
        for (std::size_t j = 0; j < minucias.size(); ++j)
            distancias[j] = (minucias[j].posicao - m.posicao).normaQuadrada();
        std::nth_element(distancias.begin(), distancias.begin() + posicaoVizinho, distancias.end());
        chaves.push_back({distancias[posicaoVizinho], m});
    }
    std::stable_sort(chaves.begin(), chaves.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    minucias.clear();
    for (std::size_t i = 0; i < minuciasMaximas; ++i)
        minucias.push_back(chaves[i].second);
}

}  // namespace motor
