#include "motor/mapa_blocos.hpp"

namespace motor {

namespace {

constexpr int ladoBloco = 15;

struct Eixo {
    std::vector<int> primario, secundario;
};

Eixo dividir(int tamanho) {
    const int n = (tamanho + ladoBloco - 1) / ladoBloco;
    Eixo e;
    for (int i = 0; i <= n; ++i)
        e.primario.push_back(i * tamanho / n);
    e.secundario.push_back(0);
    for (int i = 0; i < n; ++i)
        e.secundario.push_back((e.primario[i] + e.primario[i + 1]) / 2);
    e.secundario.push_back(tamanho);
    return e;
}

}  // namespace

MapaBlocos::MapaBlocos(int largura, int altura) : largura_(largura), altura_(altura) {
    Eixo ex = dividir(largura);
    Eixo ey = dividir(altura);
    colunas_ = static_cast<int>(ex.primario.size()) - 1;
    linhas_ = static_cast<int>(ey.primario.size()) - 1;
    x_ = std::move(ex.primario);
    sx_ = std::move(ex.secundario);
    y_ = std::move(ey.primario);
    sy_ = std::move(ey.secundario);
}

}  // namespace motor
