#include "motor/orientacao.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "motor/angulos.hpp"
#include "motor/matematica.hpp"
#include "motor/trabalhadores.hpp"

namespace motor {

namespace {

constexpr double raioMinimo = 2;
constexpr double raioMaximo = 6;
constexpr std::uint64_t primo = 1610612741;

// The deterministic generator behind the plan: a multiplicative sequence whose low 30 bits give
// uniform values in (0, 1).
class Sorteio {
  public:
    double proximo() {
        estado_ *= primo;
        constexpr std::uint64_t mascara = (std::uint64_t{1} << 30) - 1;
        return (static_cast<double>(estado_ & mascara) + 0.5) / static_cast<double>(mascara + 1);
    }

  private:
    std::uint64_t estado_ = primo * primo * primo;
};

}  // namespace

const PlanoOrientacao& planoOrientacao() {
    static const PlanoOrientacao plano = [] {
        PlanoOrientacao p{};
        Sorteio sorteio;
        for (auto& divisao : p) {
            for (std::size_t j = 0; j < divisao.size(); ++j) {
                Ponto o;
                for (;;) {
                    const double a = sorteio.proximo() * angulos::pi;
                    const double r = potencia(raioMaximo / raioMinimo, sorteio.proximo()) * raioMinimo;
                    o = {arredondar(cosseno(a) * r), arredondar(seno(a) * r)};
                    const bool repetido =
                        std::any_of(divisao.begin(), divisao.begin() + static_cast<long>(j),
                                    [&](const AmostraOrientacao& s) { return s.deslocamento == o; });
                    if (o != Ponto{} && o.y >= 0 && !repetido) break;
                }
                const double fi =
                    angulos::somar(angulos::paraDobrado(angulos::angulo(o.x, o.y)), angulos::pi);
                divisao[j] = {o, {cosseno(fi), seno(fi)}};
            }
        }
        return p;
    }();
    return plano;
}

Matriz<double> orientarBlocos(const MapaBlocos& mapa, const Matriz<double>& equalizada,
                              const MatrizBool& mascara, Trabalhadores& trabalhadores) {
    const int w = equalizada.largura();
    const int h = equalizada.altura();
    const PlanoOrientacao& plano = planoOrientacao();
    Matriz<Vetor2> somas(mapa.colunas(), mapa.linhas());

    trabalhadores.emFaixas(mapa.linhas(), [&](int inicio, int fim) {
        // Votes of the current pixel row, one array per component so that the loop vectorises.
        std::vector<double> vx(static_cast<std::size_t>(w));
        std::vector<double> vy(static_cast<std::size_t>(w));
        const double* e = equalizada.dados().data();
        for (int j = inicio; j < fim; ++j) {
            int primeira = -1;
            int ultima = -1;
            for (int i = 0; i < mapa.colunas(); ++i) {
                if (!mascara(i, j)) continue;
                if (primeira < 0) primeira = i;
                ultima = i;
            }
            if (primeira < 0) continue;
            const int x0 = mapa.x(primeira);
            const int x1 = mapa.x(ultima + 1);
            for (int y = mapa.y(j); y < mapa.y(j + 1); ++y) {
                std::fill(vx.begin() + x0, vx.begin() + x1, 0.0);
                std::fill(vy.begin() + x0, vy.begin() + x1, 0.0);
                for (const AmostraOrientacao& s : plano[static_cast<std::size_t>(y % divisoesOrientacao)]) {
                    const Ponto o = s.deslocamento;
                    const int raio = std::max(std::abs(o.x), std::abs(o.y));
                    if (y - raio < 0 || y + raio >= h) continue;
                    const std::ptrdiff_t passo = static_cast<std::ptrdiff_t>(o.y) * w + o.x;
                    const double* centro = e + static_cast<std::ptrdiff_t>(y) * w;
                    const double ux = s.voto.x;
                    const double uy = s.voto.y;
                    const int fimX = std::min(w - raio, x1);
                    for (int x = std::max(raio, x0); x < fimX; ++x) {
                        // A pixel darker than both samples along the offset votes for the flow across
                        // it; weight 0 adds nothing to a sum that starts at +0.
                        const double forca = centro[x] - std::max(centro[x - passo], centro[x + passo]);
                        const double peso = forca > 0 ? forca : 0.0;
                        vx[static_cast<std::size_t>(x)] += ux * peso;
                        vy[static_cast<std::size_t>(x)] += uy * peso;
                    }
                }
                for (int i = primeira; i <= ultima; ++i) {
                    if (!mascara(i, j)) continue;
                    Vetor2& soma = somas(i, j);
                    for (int x = mapa.x(i); x < mapa.x(i + 1); ++x) {
                        soma.x += vx[static_cast<std::size_t>(x)];
                        soma.y += vy[static_cast<std::size_t>(x)];
                    }
                }
            }
        }
    });

    Matriz<double> orientacao(mapa.colunas(), mapa.linhas());
    for (int j = 0; j < mapa.linhas(); ++j) {
        for (int i = 0; i < mapa.colunas(); ++i) {
            if (!mascara(i, j)) continue;
            Vetor2 soma;
            for (int nj = std::max(0, j - 1); nj <= std::min(mapa.linhas() - 1, j + 1); ++nj) {
                for (int ni = std::max(0, i - 1); ni <= std::min(mapa.colunas() - 1, i + 1); ++ni) {
                    if (!mascara(ni, nj)) continue;
                    soma.x += somas(ni, nj).x;
                    soma.y += somas(ni, nj).y;
                }
            }
            orientacao(i, j) = angulos::angulo(soma.x, soma.y);
        }
    }
    return orientacao;
}

}  // namespace motor
