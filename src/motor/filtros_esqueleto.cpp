#include "motor/filtros_esqueleto.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include "motor/angulos.hpp"

namespace motor {

namespace {

constexpr int bracoMaximoPoro = 41;
constexpr int menorTerminacaoUnivel = 7;
constexpr int distanciaRuptura = 5;
constexpr int distanciaMaximaVao = 20;
constexpr int indiceAmostraVao = 22;
constexpr int sobreposicaoTolerada = 2;
constexpr double anguloMaximoVao = angulos::pi / 4;
constexpr int caudaMinima = 21;
constexpr int fragmentoMinimo = 22;

// Nodes left without ridges (dots) are dropped.
void removerPontosIsolados(Esqueleto& e) {
    e.descartarNosVazios();
}

// A node joining exactly two ridges (a knot) is no minutia: its two ridges become one.
void removerPassagens(Esqueleto& e) {
    for (const int no : e.nos()) {
        const std::vector<int>& arestas = e.arestasDe(no);
        if (arestas.size() != 2 || arestas[0] == Esqueleto::gemea(arestas[1])) continue;
        const int r0 = arestas[0];
        const int r1 = arestas[1];
        const bool primeiraMaior = e.tamanho(r0) >= e.tamanho(r1);
        const int estendida = Esqueleto::gemea(primeiraMaior ? r0 : r1);
        const int removida = primeiraMaior ? r1 : r0;
        e.removerUltimo(estendida);
        for (int k = 0; k < e.tamanho(removida); ++k)
            e.acrescentar(estendida, e.ponto(removida, k));
        e.definirFim(estendida, e.fim(removida));
        e.desligar(removida);
    }
    removerPontosIsolados(e);
}

// Two short ridges running side by side between the same two forks enclose a pore: they are
// replaced by one straight ridge.
void removerPoros(Esqueleto& e) {
    for (const int no : e.nos()) {
        if (e.arestasDe(no).size() != 3) continue;
        for (int saida = 0; saida < 3; ++saida) {
            const std::vector<int>& arestas = e.arestasDe(no);
            const int s = arestas[static_cast<std::size_t>(saida)];
            const int a1 = arestas[static_cast<std::size_t>((saida + 1) % 3)];
            const int a2 = arestas[static_cast<std::size_t>((saida + 2) % 3)];
            const int outro = e.fim(a1);
            if (outro != e.fim(a2) || e.fim(s) == outro || outro == no || e.fim(s) == no) continue;
            if (e.arestasDe(outro).size() == 3 && e.tamanho(a1) <= bracoMaximoPoro &&
                e.tamanho(a2) <= bracoMaximoPoro) {
                e.desligar(a1);
                e.desligar(a2);
                const int nova = e.criarAresta();
                e.definirInicio(nova, no);
                e.definirFim(nova, outro);
                for (const Ponto p : linha(e.posicao(no), e.posicao(outro)))
                    e.acrescentar(nova, p);
            }
            break;
        }
    }
    removerPassagens(e);
}

Ponto amostraVao(const Esqueleto& e, int no) {
    const int r = e.arestasDe(no)[0];
    return e.tamanho(r) > indiceAmostraVao ? e.ponto(r, indiceAmostraVao) : e.posicao(e.fim(r));
}

bool vaoAceitavel(const Esqueleto& e, int n1, int n2) {
    const Ponto p1 = e.posicao(n1);
    const Ponto p2 = e.posicao(n2);
    const int d = (p2 - p1).normaQuadrada();
    if (d <= distanciaRuptura * distanciaRuptura) return true;
    if (d > distanciaMaximaVao * distanciaMaximaVao) return false;
    const double g = angulos::angulo(p2.x - p1.x, p2.y - p1.y);
    const Ponto s1 = amostraVao(e, n1);
    const Ponto s2 = amostraVao(e, n2);
    if (angulos::distancia(angulos::angulo(s1.x - p1.x, s1.y - p1.y), angulos::oposto(g)) > anguloMaximoVao) {
        return false;
    }
    return angulos::distancia(angulos::angulo(s2.x - p2.x, s2.y - p2.y), g) <= anguloMaximoVao;
}

// Ridge ends facing each other across a short gap are joined by a straight ridge, closest pairs
// first, unless the join would cross the existing skeleton.
void removerVaos(Esqueleto& e) {
    struct Vao {
        int distancia;
        int n1, n2;
    };
    // Only the ends of long enough ridges take part, on either side of a gap.
    std::vector<int> pontas;
    for (const int no : e.nos()) {
        if (e.arestasDe(no).size() == 1 && e.tamanho(e.arestasDe(no)[0]) >= menorTerminacaoUnivel)
            pontas.push_back(no);
    }
    std::vector<Vao> vaos;
    for (const int n1 : pontas) {
        for (const int n2 : pontas) {
            if (n2 == n1 || e.fim(e.arestasDe(n1)[0]) == n2 || !vaoAceitavel(e, n1, n2)) continue;
            vaos.push_back({(e.posicao(n2) - e.posicao(n1)).normaQuadrada(), n1, n2});
        }
    }
    std::stable_sort(vaos.begin(), vaos.end(), [&](const Vao& a, const Vao& b) {
        const Ponto a1 = e.posicao(a.n1), a2 = e.posicao(a.n2), b1 = e.posicao(b.n1), b2 = e.posicao(b.n2);
        if (a.distancia != b.distancia) return a.distancia < b.distancia;
        if (a1 != b1) return a1 < b1;
        return a2 < b2;
    });

    MatrizBool sombra(e.largura(), e.altura());
    for (const int no : e.nos()) {
        const Ponto p = e.posicao(no);
        sombra(p.x, p.y) = true;
        for (const int r : e.arestasDe(no)) {
            for (int k = 0; k < e.tamanho(r); ++k) {
                const Ponto q = e.ponto(r, k);
                sombra(q.x, q.y) = true;
            }
        }
    }
    for (const Vao& v : vaos) {
        if (e.arestasDe(v.n1).size() != 1 || e.arestasDe(v.n2).size() != 1) continue;
        const std::vector<Ponto> l = linha(e.posicao(v.n1), e.posicao(v.n2));
        const int fim = static_cast<int>(l.size()) - sobreposicaoTolerada;
        bool cruza = false;
        for (int k = sobreposicaoTolerada; k < fim && !cruza; ++k) {
            cruza = sombra(l[static_cast<std::size_t>(k)].x, l[static_cast<std::size_t>(k)].y);
        }
        if (cruza) continue;
        const int nova = e.criarAresta();
        for (const Ponto p : l)
            e.acrescentar(nova, p);
        e.definirInicio(nova, v.n1);
        e.definirFim(nova, v.n2);
        for (const Ponto p : l)
            sombra(p.x, p.y) = true;
    }
    removerPassagens(e);
}

// Short ridges branching off a fork are side spurs.
void removerCaudas(Esqueleto& e) {
    for (const int no : e.nos()) {
        if (e.arestasDe(no).size() != 1) continue;
        const int r = e.arestasDe(no)[0];
        if (e.arestasDe(e.fim(r)).size() >= 3 && e.tamanho(r) < caudaMinima) e.desligar(r);
    }
    removerPontosIsolados(e);
    removerPassagens(e);
}

// Short isolated ridges are noise.
void removerFragmentos(Esqueleto& e) {
    for (const int no : e.nos()) {
        if (e.arestasDe(no).size() != 1) continue;
        const int r = e.arestasDe(no)[0];
        if (e.arestasDe(e.fim(r)).size() == 1 && e.tamanho(r) < fragmentoMinimo) e.desligar(r);
    }
    removerPontosIsolados(e);
}

}  // namespace

void filtrarEsqueleto(Esqueleto& e, const std::function<void(std::string_view)>& etapa) {
    removerPontosIsolados(e);
    etapa("removed-dots");
    removerPoros(e);
    etapa("removed-pores");
    removerVaos(e);
    etapa("removed-gaps");
    removerCaudas(e);
    etapa("removed-tails");
    removerFragmentos(e);
    etapa("removed-fragments");
}

}  // namespace motor
