#include "motor/equalizacao.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "motor/trabalhadores.hpp"

namespace motor {

namespace {

constexpr double inclinacaoMaxima = 3.99;
constexpr double inclinacaoMinima = 0.25;

using Mapeamento = std::array<double, binsHistograma>;

struct Limites {
    Mapeamento baixo{}, alto{}, fracao{};
};

const Limites& limites() {
    static const Limites l = [] {
        Limites r;
        const double wMax = 2.0 / binsHistograma * inclinacaoMaxima;
        const double wMin = 2.0 / binsHistograma * inclinacaoMinima;
        for (int i = 0; i < binsHistograma; ++i) {
            r.baixo[i] = std::max(i * wMin - 1, 1 - (255 - i) * wMax);
            r.alto[i] = std::min(i * wMax - 1, 1 - (255 - i) * wMin);
            r.fracao[i] = i / 255.0;
        }
        return r;
    }();
    return l;
}

bool cantoUtil(const MatrizBool& mascara, int i, int j) {
    return mascara.em(i - 1, j - 1, false) || mascara.em(i, j - 1, false) || mascara.em(i - 1, j, false) ||
           mascara.em(i, j, false);
}

Mapeamento mapear(std::span<const int> contagem) {
    const Limites& l = limites();
    long long total = 0;
    for (int c : contagem)
        total += c;
    const double passo = 2.0 / static_cast<double>(total);
    Mapeamento m{};
    double topo = -1;
    for (int i = 0; i < binsHistograma; ++i) {
        const double faixa = contagem[i] * passo;
        const double v = topo + l.fracao[i] * faixa;
        topo += faixa;
        m[i] = std::min(std::max(v, l.baixo[i]), l.alto[i]);
    }
    return m;
}

// Per pixel along one axis, its position inside its block as a fraction of the block's size;
// `limite(b)` is where block b starts.
template <class Limite>
std::vector<double> fracoesNosBlocos(int blocos, Limite limite) {
    std::vector<double> fracoes;
    for (int b = 0; b < blocos; ++b) {
        const int tamanho = limite(b + 1) - limite(b);
        for (int p = 0; p < tamanho; ++p)
            fracoes.push_back((p + 0.5) / tamanho);
    }
    return fracoes;
}

}  // namespace

Matriz<double> equalizar(const MapaBlocos& mapa, const Matriz<double>& imagem, const Histogramas& cantos,
                         const MatrizBool& mascara, Trabalhadores& trabalhadores) {
    const int ci = mapa.colunas() + 1;
    const int cj = mapa.linhas() + 1;
    // Mappings only for the corners some foreground block touches; the others are never read.
    std::vector<int> indiceCanto(static_cast<std::size_t>(ci) * cj, -1);
    int uteis = 0;
    for (int j = 0; j < cj; ++j) {
        for (int i = 0; i < ci; ++i) {
            if (cantoUtil(mascara, i, j)) indiceCanto[static_cast<std::size_t>(j) * ci + i] = uteis++;
        }
    }
    // Room for every corner, so that the block has the same size for every image of a size and the
    // work reserve hands it back from one image to the next.
    std::vector<Mapeamento, AlocadorTrabalho<Mapeamento>> mapeamentos;
    mapeamentos.reserve(indiceCanto.size());
    for (int j = 0; j < cj; ++j) {
        for (int i = 0; i < ci; ++i) {
            if (indiceCanto[static_cast<std::size_t>(j) * ci + i] >= 0)
                mapeamentos.push_back(mapear(cantos.celula(i, j)));
        }
    }
    auto em = [&](int i, int j) -> const Mapeamento& {
        return mapeamentos[static_cast<std::size_t>(indiceCanto[static_cast<std::size_t>(j) * ci + i])];
    };
    const std::vector<double> fracaoX = fracoesNosBlocos(mapa.colunas(), [&](int i) { return mapa.x(i); });
    const std::vector<double> fracaoY = fracoesNosBlocos(mapa.linhas(), [&](int j) { return mapa.y(j); });

    Matriz<double> saida(imagem.largura(), imagem.altura(), SemValorInicial{});
    trabalhadores.emFaixas(mapa.linhas(), [&](int inicio, int fim) {
        for (int j = inicio; j < fim; ++j) {
            for (int i = 0; i < mapa.colunas(); ++i) {
                const Retangulo r = mapa.bloco(i, j);
                if (!mascara(i, j)) {
                    for (int y = r.y; y < r.y + r.altura; ++y)
                        std::fill_n(saida.linha(y) + r.x, r.largura, -1.0);
                    continue;
                }
                const Mapeamento& tl = em(i, j);
                const Mapeamento& tr = em(i + 1, j);
                const Mapeamento& bl = em(i, j + 1);
                const Mapeamento& br = em(i + 1, j + 1);
                for (int y = r.y; y < r.y + r.altura; ++y) {
                    const double ry = fracaoY[static_cast<std::size_t>(y)];
                    const double* entrada = imagem.linha(y);
                    double* s = saida.linha(y);
                    for (int x = r.x; x < r.x + r.largura; ++x) {
                        const int d = binDe(entrada[x]);
                        const double rx = fracaoX[static_cast<std::size_t>(x)];
                        const double esquerda = tl[d] + ry * (bl[d] - tl[d]);
                        const double direita = tr[d] + ry * (br[d] - tr[d]);
                        s[x] = esquerda + rx * (direita - esquerda);
                    }
                }
            }
        }
    });
    return saida;
}

}  // namespace motor
