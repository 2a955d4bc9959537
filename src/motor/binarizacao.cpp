#include "motor/binarizacao.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "motor/trabalhadores.hpp"
#include "motor/votacao.hpp"

namespace motor {

namespace {

constexpr ParametrosVoto votoBinario{2, 0.61, 17};
constexpr int bordaInterna = 14;

// Whether some 2x2 square with its top left corner at one of the eight columns from x holds a
// diagonal pair alone; `acima` and `abaixo` are the square's two rows, read eight cells at a time.
bool cruzamentoEntre(const std::uint8_t* acima, const std::uint8_t* abaixo, int x) {
    std::uint64_t tl, tr, bl, br;
    std::memcpy(&tl, acima + x, sizeof tl);
    std::memcpy(&tr, acima + x + 1, sizeof tr);
    std::memcpy(&bl, abaixo + x, sizeof bl);
    std::memcpy(&br, abaixo + x + 1, sizeof br);
    return ((tl & br & ~tr & ~bl) | (tr & bl & ~tl & ~br)) != 0;
}

bool removerCruzamentos(MatrizBool& b) {
    constexpr int janela = 8;
    const int w = b.largura();
    bool mudou = false;
    for (int y = 0; y + 1 < b.altura(); ++y) {
        std::uint8_t* acima = b.linha(y);
        std::uint8_t* abaixo = b.linha(y + 1);
        for (int x = 0; x + 1 < w; ++x) {
            // Cells are 0 or 1: eight squares without a lone diagonal pair are passed over at once.
            if (x + janela < w && !cruzamentoEntre(acima, abaixo, x)) {
                x += janela - 1;
                continue;
            }
            const bool tl = acima[x], tr = acima[x + 1], bl = abaixo[x], br = abaixo[x + 1];
            if ((tl && br && !tr && !bl) || (tr && bl && !tl && !br)) {
                acima[x] = acima[x + 1] = abaixo[x] = abaixo[x + 1] = false;
                mudou = true;
            }
        }
    }
    return mudou;
}

// Into `r`: true where the four pixels at distance `a` along the axes are all true in `m`.
void encolher(const MatrizBool& m, int a, MatrizBool& r) {
    const int w = m.largura();
    const int h = m.altura();
    std::fill(r.dados().begin(), r.dados().end(), std::uint8_t{0});
    for (int y = a; y < h - a; ++y) {
        const std::uint8_t* acima = m.linha(y - a);
        const std::uint8_t* abaixo = m.linha(y + a);
        const std::uint8_t* meio = m.linha(y);
        std::uint8_t* saida = r.linha(y);
        for (int x = a; x < w - a; ++x)
            saida[x] = acima[x] & abaixo[x] & meio[x - a] & meio[x + a];
    }
}

}  // namespace

MatrizBool binarizar(const MapaBlocos& mapa, const Matriz<double>& paralela, const Matriz<double>& ortogonal,
                     const MatrizBool& mascara) {
    MatrizBool b(paralela.largura(), paralela.altura());
    for (int j = 0; j < mapa.linhas(); ++j) {
        for (int i = 0; i < mapa.colunas(); ++i) {
            if (!mascara(i, j)) continue;
            const Retangulo r = mapa.bloco(i, j);
            for (int y = r.y; y < r.y + r.altura; ++y) {
                const double* p = paralela.linha(y);
                const double* o = ortogonal.linha(y);
                std::uint8_t* saida = b.linha(y);
                for (int x = r.x; x < r.x + r.largura; ++x)
                    saida[x] = p[x] - o[x] > 0;
            }
        }
    }
    return b;
}

MatrizBool mascaraPixels(const MapaBlocos& mapa, const MatrizBool& mascara) {
    MatrizBool m(mapa.largura(), mapa.altura());
    for (int j = 0; j < mapa.linhas(); ++j) {
        for (int i = 0; i < mapa.colunas(); ++i) {
            if (!mascara(i, j)) continue;
            const Retangulo r = mapa.bloco(i, j);
            for (int y = r.y; y < r.y + r.altura; ++y)
                std::fill_n(m.linha(y) + r.x, r.largura, std::uint8_t{1});
        }
    }
    return m;
}

void limparBinaria(MatrizBool& binaria, const MatrizBool& mascaraPixels, Trabalhadores& trabalhadores) {
    MatrizBool negada = binaria;
    for (auto& v : negada.dados())
        v ^= 1;
    // The two votes read the same image and write their own results: one worker each.
    MatrizBool ilhas, buracos;
    trabalhadores.emFaixas(2, [&](int inicio, int fim) {
        for (int i = inicio; i < fim; ++i) {
            if (i == 0) {
                ilhas = votar(negada, &mascaraPixels, votoBinario);
            } else {
                buracos = votar(binaria, &mascaraPixels, votoBinario);
            }
        }
    });
    auto b = binaria.dados();
    auto il = ilhas.dados();
    auto bu = buracos.dados();
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = (b[i] & (il[i] ^ 1)) | bu[i];
    while (removerCruzamentos(binaria)) {
    }
}

MatrizBool inverter(const MatrizBool& binaria, const MatrizBool& mascaraPixels) {
    MatrizBool v(binaria.largura(), binaria.altura());
    auto b = binaria.dados();
    auto m = mascaraPixels.dados();
    auto d = v.dados();
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = (b[i] ^ 1) & m[i];
    return v;
}

MatrizBool mascaraInterna(const MatrizBool& mascaraPixels) {
    const int w = mascaraPixels.largura();
    const int h = mascaraPixels.altura();
    MatrizBool m = semBorda(mascaraPixels);
    MatrizBool outra(w, h);
    auto passo = [&](int a) {
        encolher(m, a, outra);
        std::swap(m, outra);
    };
    passo(1);
    int total = 1;
    for (int p = 1; total + p <= bordaInterna; p *= 2) {
        passo(p);
        total += p;
    }
    if (total < bordaInterna) passo(bordaInterna - total);
    return m;
}

}  // namespace motor
