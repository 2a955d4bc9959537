#include "motor/suavizacao.hpp"

#include <algorithm>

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

Matriz<double> suavizar(const MapaBlocos& mapa, const Matriz<double>& entrada,
                        const Matriz<double>& orientacao, const MatrizBool& mascara, double anguloExtra,
                        const TabelaLinhas& linhas, Trabalhadores& trabalhadores) {
    const int w = entrada.largura();
    const int h = entrada.altura();
    const int direcoes = static_cast<int>(linhas.size());
    Matriz<double> saida(w, h, SemValorInicial{});
    trabalhadores.emFaixas(mapa.linhas(), [&](int inicio, int fim) {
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
                const double fator = 1.0 / static_cast<double>(linha.size());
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
