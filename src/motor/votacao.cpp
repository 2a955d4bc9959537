#include "motor/votacao.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace motor {

MatrizBool votar(const MatrizBool& entrada, const MatrizBool* restricao, ParametrosVoto p) {
    const int w = entrada.largura();
    const int h = entrada.altura();
    const int lado = 2 * p.raio + 1;
    std::vector<int> limiar(static_cast<std::size_t>(lado) * lado + 1);
    for (std::size_t area = 0; area < limiar.size(); ++area) {
        limiar[area] = static_cast<int>(std::ceil(p.maioria * static_cast<double>(area)));
    }
    MatrizBool saida(w, h);
    if (p.borda >= h - p.borda) return saida;
    // Per column, the true cells of the window's rows; slid down one row at a time.
    std::vector<int> colunas(static_cast<std::size_t>(w));
    std::vector<int> prefixo(static_cast<std::size_t>(w) + 1);
    int topo = std::max(0, p.borda - p.raio);
    int base = topo;
    for (int y = p.borda; y < h - p.borda; ++y) {
        const int y0 = std::max(0, y - p.raio);
        const int y1 = std::min(h, y + p.raio + 1);
        for (; base < y1; ++base) {
            const std::uint8_t* linha = entrada.linha(base);
            for (int x = 0; x < w; ++x)
                colunas[static_cast<std::size_t>(x)] += linha[x] ? 1 : 0;
        }
        for (; topo < y0; ++topo) {
            const std::uint8_t* linha = entrada.linha(topo);
            for (int x = 0; x < w; ++x)
                colunas[static_cast<std::size_t>(x)] -= linha[x] ? 1 : 0;
        }
        // Window sums along the row from the running sums of the column counts.
        int acumulado = 0;
        for (int x = 0; x < w; ++x) {
            acumulado += colunas[static_cast<std::size_t>(x)];
            prefixo[static_cast<std::size_t>(x) + 1] = acumulado;
        }
        const int altura = y1 - y0;
        const std::uint8_t* permitido = restricao != nullptr ? restricao->linha(y) : nullptr;
        std::uint8_t* votos = saida.linha(y);
        for (int x = p.borda; x < w - p.borda; ++x) {
            const int x0 = std::max(0, x - p.raio);
            const int x1 = std::min(w, x + p.raio + 1);
            const int uns = prefixo[static_cast<std::size_t>(x1)] - prefixo[static_cast<std::size_t>(x0)];
            const bool maioria = uns >= limiar[static_cast<std::size_t>((x1 - x0) * altura)];
            const std::uint8_t aceito = permitido == nullptr ? 1 : permitido[x];
            votos[x] = static_cast<std::uint8_t>(maioria) & aceito;  // no branch on the vote itself
        }
    }
    return saida;
}

}  // namespace motor
