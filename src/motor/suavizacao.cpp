#include "motor/suavizacao.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "motor/angulos.hpp"
#include "motor/matematica.hpp"
#include "motor/trabalhadores.hpp"

namespace motor {

TabelaLinhas tabelaLinhas(int direcoes, double raio, double passo) {
    TabelaLinhas tabela;
    for (int k = 0; k < direcoes; ++k) {
        const double t = angulos::deDobrado(angulos::centroBalde(k, direcoes));
        const double vx = cosseno(t);
        const double vy = seno(t);
        std::vector<Ponto> pontos{{0, 0}};
        for (double r = raio; r >= 0.5; r /= passo) {
            const Ponto p{arredondar(vx * r), arredondar(vy * r)};
            if (std::find(pontos.begin(), pontos.end(), p) != pontos.end()) continue;
            pontos.push_back(p);
            pontos.push_back({-p.x, -p.y});
        }
        tabela.push_back(std::move(pontos));
    }
    return tabela;
}

const TabelaLinhas& linhasParalelas() {
    static const TabelaLinhas t = tabelaLinhas(32, 7, 1.59);
    return t;
}

const TabelaLinhas& linhasOrtogonais() {
    static const TabelaLinhas t = tabelaLinhas(11, 4, 1.11);
    return t;
}

namespace {

// Pixels whose sums are kept in registers together.
constexpr int corrida = 4;

// Whether the line stays inside the image from every pixel of the block.
bool linhaDentro(const Retangulo& r, const std::vector<Ponto>& linha, int w, int h) {
    return std::all_of(linha.begin(), linha.end(), [&](Ponto p) {
        return r.x + p.x >= 0 && r.x + r.largura + p.x <= w && r.y + p.y >= 0 && r.y + r.altura + p.y <= h;
    });
}

// The mean over the line of each pixel of a block the line never leaves the image from, `corrida`
// pixels at a time: their sums of the line's samples stay in registers, added in the line's order.
void suavizarBlocoInterno(const Matriz<double>& entrada, const Retangulo& r,
                          std::span<const std::ptrdiff_t> passos, double fator, Matriz<double>& saida) {
    const int fim = r.x + r.largura;
    for (int y = r.y; y < r.y + r.altura; ++y) {
        const double* e = entrada.linha(y);
        double* s = saida.linha(y);
        int x = r.x;
        for (; x + corrida <= fim; x += corrida) {
            double soma[corrida] = {};
            for (const std::ptrdiff_t passo : passos) {
                for (int k = 0; k < corrida; ++k)
                    soma[k] += e[x + k + passo];
            }
            for (int k = 0; k < corrida; ++k)
                s[x + k] = soma[k] * fator;
        }
        for (; x < fim; ++x) {
            double soma = 0;
            for (const std::ptrdiff_t passo : passos)
                soma += e[x + passo];
            s[x] = soma * fator;
        }
    }
}

}  // namespace

Matriz<double> suavizar(const MapaBlocos& mapa, const Matriz<double>& entrada,
                        const Matriz<double>& orientacao, const MatrizBool& mascara, double anguloExtra,
                        const TabelaLinhas& linhas, Trabalhadores& trabalhadores) {
    const int w = entrada.largura();
    const int h = entrada.altura();
    const int direcoes = static_cast<int>(linhas.size());
    Matriz<double> saida(w, h, SemValorInicial{});
    trabalhadores.emFaixas(mapa.linhas(), [&](int inicio, int fim) {
        std::vector<std::ptrdiff_t> passos;  // index steps of the current block's line
        for (int j = inicio; j < fim; ++j) {
            for (int i = 0; i < mapa.colunas(); ++i) {
                const Retangulo r = mapa.bloco(i, j);
                if (!mascara(i, j)) {
                    for (int y = r.y; y < r.y + r.altura; ++y)
                        std::fill_n(saida.linha(y) + r.x, r.largura, 0.0);
                    continue;
                }
                const std::vector<Ponto>& linha = linhas[static_cast<std::size_t>(
                    angulos::quantizar(angulos::somar(orientacao(i, j), anguloExtra), direcoes))];
                const double fator = 1.0 / static_cast<double>(linha.size());
                if (linhaDentro(r, linha, w, h)) {
                    passos.clear();
                    for (const Ponto p : linha)
                        passos.push_back(static_cast<std::ptrdiff_t>(p.y) * w + p.x);
                    suavizarBlocoInterno(entrada, r, passos, fator, saida);
                    continue;
                }
                // Near the image's edges: each sample added over the part of the block it reaches.
                for (int y = r.y; y < r.y + r.altura; ++y)
                    std::fill_n(saida.linha(y) + r.x, r.largura, 0.0);
                for (const Ponto p : linha) {
                    const int x0 = std::max(r.x, -p.x);
                    const int x1 = std::min(r.x + r.largura, w - p.x);
                    const int y0 = std::max(r.y, -p.y);
                    const int y1 = std::min(r.y + r.altura, h - p.y);
                    for (int y = y0; y < y1; ++y) {
                        double* s = saida.linha(y);
                        const double* e = entrada.linha(y + p.y);
                        for (int x = x0; x < x1; ++x)
                            s[x] += e[x + p.x];
                    }
                }
                for (int y = r.y; y < r.y + r.altura; ++y) {
                    double* s = saida.linha(y);
                    for (int x = r.x; x < r.x + r.largura; ++x)
                        s[x] *= fator;
                }
            }
        }
    });
    return saida;
}

}  // namespace motor
