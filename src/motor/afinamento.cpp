#include "motor/afinamento.hpp"

#include <cstddef>
#include <vector>

#include "motor/geometria.hpp"

namespace motor {

namespace {

constexpr int passadasMaximas = 26;
constexpr int vizinhosDiretos = 2 | 8 | 16 | 64;  // top, left, right and bottom in a neighbour code

// The neighbour code of the pixel at index `i` of a matrix `w` cells wide.
int codigoVizinhos(const std::uint8_t* m, std::ptrdiff_t i, std::ptrdiff_t w) {
    const std::uint8_t* acima = m + i - w;
    const std::uint8_t* meio = m + i;
    const std::uint8_t* abaixo = m + i + w;
    return acima[-1] | acima[0] << 1 | acima[1] << 2 | meio[-1] << 3 | meio[1] << 4 | abaixo[-1] << 5 |
           abaixo[0] << 6 | abaixo[1] << 7;
}

// An ending whose only neighbour has more than two neighbours of its own is a bump on a ridge's
// side, not a real ridge end.
bool terminacaoFalsa(const MatrizBool& m, int x, int y) {
    for (const Ponto d : vizinhos8) {
        const Ponto n{x + d.x, y + d.y};
        if (!m.em(n.x, n.y, false)) continue;
        int vizinhos = 0;
        for (const Ponto e : vizinhos8)
            vizinhos += m.em(n.x + e.x, n.y + e.y, false) ? 1 : 0;
        return vizinhos > 2;
    }
    return false;
}

}  // namespace

const std::array<TipoVizinhanca, 256>& tabelaVizinhanca() {
    static const std::array<TipoVizinhanca, 256> tabela = [] {
        std::array<TipoVizinhanca, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const bool tl = c & 1, top = c & 2, tr = c & 4, l = c & 8, r = c & 16, bl = c & 32, b = c & 64,
                       br = c & 128;
            const int bits = tl + top + tr + l + r + bl + b + br;
            const bool diagonal =
                (!top && !l && tl) || (!l && !b && bl) || (!b && !r && br) || (!r && !top && tr);
            const bool horizontal = !top && !b && (tr || r || br) && (tl || l || bl);
            const bool vertical = !l && !r && (tl || top || tr) && (bl || b || br);
            if (bits == 1) {
                t[static_cast<std::size_t>(c)] = TipoVizinhanca::terminacao;
            } else if (!diagonal && !horizontal && !vertical) {
                t[static_cast<std::size_t>(c)] = TipoVizinhanca::removivel;
            } else {
                t[static_cast<std::size_t>(c)] = TipoVizinhanca::esqueleto;
            }
        }
        return t;
    }();
    return tabela;
}

MatrizBool afinar(const MatrizBool& binaria) {
    const int w = binaria.largura();
    const int h = binaria.altura();
    MatrizBool parcial = semBorda(binaria);
    MatrizBool mantidos(w, h);
    // Each pass visits the four interleaved sub-grids in turn, row-major inside each. Only pixels that
    // are still set and not yet kept can change, so each sub-grid keeps just those (as indices into
    // the matrix, 32 bits: an image's doubles alone would take 16 GB before they overflowed), in
    // visiting order.
    using Indices = std::vector<std::int32_t, AlocadorTrabalho<std::int32_t>>;
    std::array<Indices, 4> pendentes;
    for (Indices& lista : pendentes)
        lista.resize(static_cast<std::size_t>((w / 2 + 1) * (h / 2 + 1)));
    std::array<std::size_t, 4> tamanhos{};
    for (int y = 1; y + 1 < h; ++y) {
        const std::uint8_t* linha = parcial.linha(y);
        for (int coluna = 0; coluna < 2; ++coluna) {
            const std::size_t sub = static_cast<std::size_t>((y - 1) % 2 * 2 + coluna);
            std::int32_t* lista = pendentes[sub].data();
            std::size_t n = tamanhos[sub];
            // Written always, kept only where the pixel is set: no branch to mispredict.
            for (int x = 1 + coluna; x + 1 < w; x += 2) {
                lista[n] = y * w + x;
                n += linha[x];
            }
            tamanhos[sub] = n;
        }
    }
    for (std::size_t s = 0; s < 4; ++s)
        pendentes[s].resize(tamanhos[s]);
    std::uint8_t* p = parcial.dados().data();
    std::uint8_t* k = mantidos.dados().data();
    const std::ptrdiff_t passoLinha = w;
    const auto& tabela = tabelaVizinhanca();
    for (int passada = 0; passada < passadasMaximas; ++passada) {
        bool removeu = false;
        for (Indices& lista : pendentes) {
            std::size_t restantes = 0;
            for (const std::int32_t i : lista) {
                const int codigo = codigoVizinhos(p, i, passoLinha);
                if ((codigo & vizinhosDiretos) == vizinhosDiretos) {
                    lista[restantes++] = i;
                    continue;
                }
                const TipoVizinhanca t = tabela[static_cast<std::size_t>(codigo)];
                if (t == TipoVizinhanca::removivel ||
                    (t == TipoVizinhanca::terminacao &&
                     terminacaoFalsa(parcial, static_cast<int>(i % w), static_cast<int>(i / w)))) {
                    p[i] = false;
                    removeu = true;
                } else {
                    k[i] = true;
                }
            }
            lista.resize(restantes);
        }
        if (!removeu) break;
    }
    return mantidos;
}

}  // namespace motor
