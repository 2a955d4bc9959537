#include "motor/esqueleto.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace motor {

namespace {

// A boolean image inside a one-cell empty frame: every pixel of the image, border included, has
// its eight neighbours to read without bounds checks.
class Emoldurada {
  public:
    explicit Emoldurada(const MatrizBool& m) : celulas_(m.largura() + 2, m.altura() + 2) {
        for (int y = 0; y < m.altura(); ++y)
            std::copy_n(m.linha(y), m.largura(), celulas_.linha(y + 1) + 1);
    }
    // For any pixel of the image or next to it.
    bool operator()(Ponto p) const { return celulas_(p.x + 1, p.y + 1) != 0; }
    int vizinhos(Ponto p) const {
        const std::uint8_t* acima = celulas_.linha(p.y) + p.x;
        const std::uint8_t* meio = celulas_.linha(p.y + 1) + p.x;
        const std::uint8_t* abaixo = celulas_.linha(p.y + 2) + p.x;
        return acima[0] + acima[1] + acima[2] + meio[0] + meio[2] + abaixo[0] + abaixo[1] + abaixo[2];
    }

  private:
    MatrizBool celulas_;
};

// Whether the eight cells from `c` are all false.
bool oitoVazias(const std::uint8_t* c) {
    std::uint64_t oito;
    std::memcpy(&oito, c, sizeof oito);
    return oito == 0;
}

int raiz(std::vector<int>& pai, int i) {
    while (pai[static_cast<std::size_t>(i)] != i) {
        pai[static_cast<std::size_t>(i)] = pai[static_cast<std::size_t>(pai[static_cast<std::size_t>(i)])];
        i = pai[static_cast<std::size_t>(i)];
    }
    return i;
}

}  // namespace

Esqueleto::Esqueleto(const MatrizBool& afinada) : largura_(afinada.largura()), altura_(afinada.altura()) {
    tracar(afinada);
    repararLigacoes();
}

Ponto Esqueleto::ponto(int aresta, int k) const {
    const std::deque<Ponto>& p = pontos(aresta);
    return reversa(aresta) ? p[p.size() - 1 - static_cast<std::size_t>(k)] : p[static_cast<std::size_t>(k)];
}

int Esqueleto::criarAresta() {
    const int id = static_cast<int>(arestas_.size());
    arestas_.resize(arestas_.size() + 2);
    sequencias_.emplace_back();
    return id;
}

void Esqueleto::definirInicio(int aresta, int no) {
    Aresta& a = arestas_[static_cast<std::size_t>(aresta)];
    if (a.inicio == no) return;
    if (a.inicio != nenhum) std::erase(nos_[static_cast<std::size_t>(a.inicio)].arestas, aresta);
    a.inicio = no;
    if (no != nenhum) {
        std::vector<int>& lista = nos_[static_cast<std::size_t>(no)].arestas;
        if (std::find(lista.begin(), lista.end(), aresta) == lista.end()) lista.push_back(aresta);
    }
    arestas_[static_cast<std::size_t>(gemea(aresta))].fim = no;
}

void Esqueleto::definirFim(int aresta, int no) {
    Aresta& a = arestas_[static_cast<std::size_t>(aresta)];
    if (a.fim == no) return;
    a.fim = no;
    definirInicio(gemea(aresta), no);
}

void Esqueleto::desligar(int aresta) {
    definirInicio(aresta, nenhum);
    definirFim(aresta, nenhum);
}

void Esqueleto::acrescentar(int aresta, Ponto p) {
    if (reversa(aresta)) {
        pontos(aresta).push_front(p);
    } else {
        pontos(aresta).push_back(p);
    }
}

void Esqueleto::anteporPonto(int aresta, Ponto p) {
    if (reversa(aresta)) {
        pontos(aresta).push_back(p);
    } else {
        pontos(aresta).push_front(p);
    }
}

void Esqueleto::removerUltimo(int aresta) {
    if (reversa(aresta)) {
        pontos(aresta).pop_front();
    } else {
        pontos(aresta).pop_back();
    }
}

void Esqueleto::descartarNosVazios() {
    std::erase_if(ordem_, [this](int no) { return nos_[static_cast<std::size_t>(no)].arestas.empty(); });
}

void Esqueleto::tracar(const MatrizBool& afinada) {
    // Minutia pixels: ends (one neighbour) and forks (three or more), in row-major order.
    const Emoldurada ligado(afinada);
    std::vector<Ponto> minucias;
    MatrizBool ehMinucia(largura_, altura_);
    for (int y = 0; y < altura_; ++y) {
        const std::uint8_t* linha = afinada.linha(y);
        for (int x = 0; x < largura_; ++x) {
            // The skeleton is sparse: empty stretches are passed over eight pixels at a time.
            if (x + 8 <= largura_ && oitoVazias(linha + x)) {
                x += 7;
                continue;
            }
            if (!linha[x]) continue;
            const int n = ligado.vizinhos({x, y});
            if (n == 1 || n >= 3) {
                ehMinucia(x, y) = true;
                minucias.push_back({x, y});
            }
        }
    }
    // Minutia pixels are listed in row-major order, so a pixel's index is found by binary search.
    auto indice = [&](Ponto p) {
        if (!ehMinucia.em(p.x, p.y, false)) return nenhum;
        return static_cast<int>(std::lower_bound(minucias.begin(), minucias.end(), p) - minucias.begin());
    };
    // Touching minutia pixels form one node.
    std::vector<int> pai(minucias.size());
    std::iota(pai.begin(), pai.end(), 0);
    for (std::size_t i = 0; i < minucias.size(); ++i) {
        for (const Ponto d : vizinhos8) {
            const Ponto v = minucias[i] + d;
            const int j = indice(v);
            if (j == nenhum) continue;
            const int a = raiz(pai, static_cast<int>(i));
            const int b = raiz(pai, j);
            if (a != b) pai[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    struct Grupo {
        long long sx = 0, sy = 0, n = 0;
        int no = nenhum;
    };
    std::vector<Grupo> grupos(minucias.size());
    for (std::size_t i = 0; i < minucias.size(); ++i) {
        Grupo& g = grupos[static_cast<std::size_t>(raiz(pai, static_cast<int>(i)))];
        g.sx += minucias[i].x;
        g.sy += minucias[i].y;
        ++g.n;
    }
    std::vector<int> noDe(minucias.size());
    for (std::size_t i = 0; i < minucias.size(); ++i) {
        Grupo& g = grupos[static_cast<std::size_t>(raiz(pai, static_cast<int>(i)))];
        if (g.no == nenhum) {
            g.no = static_cast<int>(nos_.size());
            nos_.push_back({{static_cast<int>(g.sx / g.n), static_cast<int>(g.sy / g.n)}, {}});
            ordem_.push_back(g.no);
        }
        noDe[i] = g.no;
    }
    // Ridges: walk from each minutia pixel along every unvisited branch to the next minutia pixel.
    MatrizBool pistas(largura_, altura_);
    std::vector<Ponto> caminho;
    for (std::size_t i = 0; i < minucias.size(); ++i) {
        const Ponto m = minucias[i];
        for (const Ponto d : vizinhos8) {
            const Ponto s = m + d;
            if (!ligado(s) || ehMinucia(s.x, s.y) || pistas(s.x, s.y)) continue;
            caminho.assign({m, s});
            Ponto anterior = m;
            Ponto atual = s;
            do {
                for (const Ponto e : vizinhos8) {
                    const Ponto proximo = atual + e;
                    if (ligado(proximo) && proximo != anterior) {
                        anterior = atual;
                        atual = proximo;
                        break;
                    }
                }
                caminho.push_back(atual);
            } while (!ehMinucia(atual.x, atual.y));
            const int aresta = criarAresta();
            pontos(aresta).assign(caminho.begin(), caminho.end());
            definirInicio(aresta, noDe[i]);
            definirFim(aresta, noDe[static_cast<std::size_t>(indice(atual))]);
            const Ponto p1 = caminho[1];
            const Ponto p2 = caminho[caminho.size() - 2];
            pistas(p1.x, p1.y) = true;
            pistas(p2.x, p2.y) = true;
        }
    }
}

void Esqueleto::repararLigacoes() {
    for (const int no : ordem_) {
        const Ponto alvo = posicao(no);
        for (const int aresta : arestasDe(no)) {
            const Ponto primeiro = ponto(aresta, 0);
            if (primeiro == alvo) continue;
            const std::vector<Ponto> l = linha(primeiro, alvo);
            for (std::size_t k = 1; k < l.size(); ++k)
                anteporPonto(aresta, l[k]);
        }
    }
}

}  // namespace motor
