#include "motor/pareamento.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "motor/geometria.hpp"
#include "motor/tolerancias.hpp"

namespace motor {

namespace {

constexpr double pesoPar = 0.032;
constexpr double pesoFracao = 8.98;
constexpr double pesoApoiado = 0.193;
constexpr int apoioMinimo = 1;
constexpr double pesoAresta = 0.265;
constexpr double pesoTipo = 0.629;
constexpr double pesoPrecisaoDistancia = 9.9;
constexpr double pesoPrecisaoAngulo = 2.79;
constexpr double planuraDistancia = 0.69;
constexpr double planuraAngulo = 0.27;

}  // namespace

// The queue's order on equal distances decides which pair joins the tree, so the heap follows one
// fixed sift rule rather than whatever a library heap does.
void Pareamento::empilhar(const ParFila& p) {
    std::size_t k = fila_.size();
    fila_.push_back(p);
    while (k > 0) {
        const std::size_t pai = (k - 1) / 2;
        if (p.distancia >= fila_[pai].distancia) break;
        fila_[k] = fila_[pai];
        k = pai;
    }
    fila_[k] = p;
}

Pareamento::ParFila Pareamento::desempilhar() {
    const ParFila topo = fila_.front();
    const ParFila x = fila_.back();
    fila_.pop_back();
    const std::size_t n = fila_.size();
    if (n > 0) {
        std::size_t k = 0;
        while (k < n / 2) {
            std::size_t filho = 2 * k + 1;
            if (filho + 1 < n && fila_[filho].distancia > fila_[filho + 1].distancia) ++filho;
            if (x.distancia <= fila_[filho].distancia) break;
            fila_[k] = fila_[filho];
            k = filho;
        }
        fila_[k] = x;
    }
    return topo;
}

void Pareamento::acrescentar(int sonda, int candidata) {
    const int i = static_cast<int>(arvore_.size());
    arvore_.push_back({sonda, candidata, 0});
    porSonda_[static_cast<std::size_t>(sonda)] = i;
    porCandidata_[static_cast<std::size_t>(candidata)] = i;
}

// An edge whose both ends are already paired with each other confirms the tree: it counts for both
// its end pairs. Any other conflicting edge is dropped.
void Pareamento::apoiar(const ParFila& p) {
    const int i = porSonda_[static_cast<std::size_t>(p.sonda)];
    if (i < 0 || arvore_[static_cast<std::size_t>(i)].candidata != p.candidata) return;
    ++arvore_[static_cast<std::size_t>(i)].arestasApoio;
    ++arvore_[static_cast<std::size_t>(p.origem)].arestasApoio;
}

// The neighbour pairs reached from (sonda, candidata) through edges of matching shape, in the order
// of the candidate's star and, for each of its edges, of the probe's star.
void Pareamento::listarVizinhanca(int sonda, int candidata, Faixa& faixa) {
    const int distanciaInterna = arredondar(planuraDistancia * toleranciaDistancia);
    const float anguloInterno = static_cast<float>(planuraAngulo * static_cast<double>(toleranciaAngulo));
    const auto ps = sonda_->estrela(sonda);
    const EstrelaVetorial& vetorial = sonda_->estrelaVetorial(sonda);
    faixa.inicio = static_cast<std::uint32_t>(vizinhancas_.size());
    for (const ArestaVizinha& ce : candidata_->estrela(candidata)) {
        for (std::uint32_t compativeis = vetorial.compativeis(ce.forma); compativeis != 0;
             compativeis &= compativeis - 1) {
            const ArestaVizinha& pe = ps[static_cast<std::size_t>(std::countr_zero(compativeis))];
            vizinhancas_.push_back(
                {pe.vizinha, ce.vizinha, ce.forma.comprimento,
                 std::max(distanciaInterna, std::abs(pe.forma.comprimento - ce.forma.comprimento)),
                 std::max(anguloInterno,
                          angulos::distanciaF(pe.forma.anguloReferencia, ce.forma.anguloReferencia)),
                 std::max(anguloInterno,
                          angulos::distanciaF(pe.forma.anguloVizinho, ce.forma.anguloVizinho))});
        }
    }
    faixa.fim = static_cast<std::uint32_t>(vizinhancas_.size());
    faixa.comparacao = comparacao_;
}

// Pairs of neighbours reached through edges of matching shape from the tree pair `ref`: new pairs
// enter the queue, the others are checked as support.
void Pareamento::coletar(int ref) {
    const int sonda = arvore_[static_cast<std::size_t>(ref)].sonda;
    const int candidata = arvore_[static_cast<std::size_t>(ref)].candidata;
    Faixa& faixa = faixas_[static_cast<std::size_t>(sonda) * candidata_->minucias().size() +
                           static_cast<std::size_t>(candidata)];
    if (faixa.comparacao != comparacao_) listarVizinhanca(sonda, candidata, faixa);
    for (std::uint32_t i = faixa.inicio; i < faixa.fim; ++i) {
        const Vizinhanca& v = vizinhancas_[i];
        const ParFila q{v.sonda, v.candidata, v.distancia, ref, i};
        if (porCandidata_[static_cast<std::size_t>(q.candidata)] < 0 &&
            porSonda_[static_cast<std::size_t>(q.sonda)] < 0) {
            empilhar(q);
        } else {
            apoiar(q);
        }
    }
}

void Pareamento::iniciar(const TemplateBusca& sonda, const TemplateBusca& candidata) {
    sonda_ = &sonda;
    candidata_ = &candidata;
    const std::size_t pares = sonda.minucias().size() * candidata.minucias().size();
    if (faixas_.size() < pares) faixas_.resize(pares, Faixa{0, 0, 0});
    porSonda_.assign(sonda.minucias().size(), -1);
    porCandidata_.assign(candidata.minucias().size(), -1);
    vizinhancas_.clear();
    // Comparison numbers start at 1 (0 marks nothing); when they wrap, all marks are cleared.
    if (++comparacao_ == 0) {
        std::fill(faixas_.begin(), faixas_.end(), Faixa{0, 0, 0});
        comparacao_ = 1;
    }
}

// The root joins first; then, as long as the queue holds a pair whose minutiae are both free, the
// nearest one joins. Queued pairs that lost a minutia to another pair are only checked as support.
Pontuacao Pareamento::parear(int raizSonda, int raizCandidata) {
    arvore_.clear();
    erroDistancia_ = 0;
    erroAngulo_ = 0;
    acrescentar(raizSonda, raizCandidata);
    for (;;) {
        coletar(static_cast<int>(arvore_.size()) - 1);
        while (!fila_.empty() && (porSonda_[static_cast<std::size_t>(fila_.front().sonda)] >= 0 ||
                                  porCandidata_[static_cast<std::size_t>(fila_.front().candidata)] >= 0)) {
            apoiar(desempilhar());
        }
        if (fila_.empty()) break;
        const ParFila p = desempilhar();
        const Vizinhanca& v = vizinhancas_[p.vizinhanca];
        erroDistancia_ += v.erroDistancia;
        erroAngulo_ += v.erroReferencia;
        erroAngulo_ += v.erroVizinho;
        acrescentar(p.sonda, p.candidata);
    }
    const Pontuacao r = pontuar();
    // Only the tree's minutiae were marked: unmark them for the next root.
    for (const ParMinucias& p : arvore_) {
        porSonda_[static_cast<std::size_t>(p.sonda)] = -1;
        porCandidata_[static_cast<std::size_t>(p.candidata)] = -1;
    }
    return r;
}

Pontuacao Pareamento::pontuar() const {
    const auto& ms = sonda_->minucias();
    const auto& mc = candidata_->minucias();
    const int n = static_cast<int>(arvore_.size());
    int apoio = 0;
    int apoiados = 0;
    int tipos = 0;
    for (const ParMinucias& p : arvore_) {
        apoio += p.arestasApoio;
        apoiados += p.arestasApoio >= apoioMinimo ? 1 : 0;
        tipos += ms[static_cast<std::size_t>(p.sonda)].tipo == mc[static_cast<std::size_t>(p.candidata)].tipo
                     ? 1
                     : 0;
    }
    const double fracao = 0.5 * (n / static_cast<double>(ms.size()) + n / static_cast<double>(mc.size()));
    const int potencialDistancia = toleranciaDistancia * std::max(0, n - 1);
    const double precisaoDistancia = potencialDistancia > 0
                                         ? pesoPrecisaoDistancia * ((potencialDistancia - erroDistancia_) /
                                                                    static_cast<double>(potencialDistancia))
                                         : 0;
    const float potencialAngulo = toleranciaAngulo * static_cast<float>(std::max(0, n - 1)) * 2;
    const double precisaoAngulo =
        potencialAngulo > 0
            ? pesoPrecisaoAngulo * static_cast<double>((potencialAngulo - erroAngulo_) / potencialAngulo)
            : 0;
    Pontuacao r;
    r.bruta = pesoPar * n + pesoFracao * fracao + pesoApoiado * apoiados + pesoAresta * (n + apoio) +
              pesoTipo * tipos + precisaoDistancia + precisaoAngulo;
    r.pares = n;
    r.apoio = apoio;
    return r;
}

double moldarPontuacao(double bruta) {
    struct Degrau {
        double bruta;
        double moldada;
    };
    static constexpr std::array<Degrau, 7> degraus{
        {{8.48, 0}, {11.12, 3}, {14.15, 10}, {18.22, 20}, {22.39, 30}, {27.24, 40}, {32.01, 50}}};
    if (bruta < degraus[0].bruta) return 0;
    for (std::size_t i = 0; i + 1 < degraus.size(); ++i) {
        const Degrau a = degraus[i];
        const Degrau b = degraus[i + 1];
        if (bruta < b.bruta)
            return (bruta - a.bruta) / (b.bruta - a.bruta) * (b.moldada - a.moldada) + a.moldada;
    }
    return (bruta - 32.01) / (32.01 - 18.22) * 30 + 50;
}

}  // namespace motor
