#include "motor/qualidade.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "motor/matematica.hpp"

namespace motor {
namespace {

constexpr std::string_view chaveMascara = "filtered-mask";
constexpr std::string_view chaveOrientacao = "block-orientation";

// Reads back a matrix in the sink's binary form; an empty matrix when the data is not one.
template <class T>
ColetorQualidade::Grade<T> lerGrade(std::span<const std::byte> dados) {
    std::int32_t largura = 0;
    std::int32_t altura = 0;
    if (dados.size() < 2 * sizeof(std::int32_t)) return {};
    std::memcpy(&largura, dados.data(), sizeof largura);
    std::memcpy(&altura, dados.data() + sizeof largura, sizeof altura);
    const std::size_t celulas = static_cast<std::size_t>(std::max(largura, 0)) * std::max(altura, 0);
    if (dados.size() != 2 * sizeof(std::int32_t) + celulas * sizeof(T)) return {};
    ColetorQualidade::Grade<T> g{largura, altura, std::vector<T>(celulas)};
    std::memcpy(g.celulas.data(), dados.data() + 2 * sizeof(std::int32_t), celulas * sizeof(T));
    return g;
}

// The flow of a finger block against its finger neighbours (3x3): the length of the mean of their
// doubled-angle unit vectors, 1 when all run the same way.
double coerenciaMedia(const ColetorQualidade::Grade<std::uint8_t>& mascara,
                      const ColetorQualidade::Grade<double>& orientacao) {
    double soma = 0;
    int blocos = 0;
    for (int j = 0; j < mascara.linhas; ++j) {
        for (int i = 0; i < mascara.colunas; ++i) {
            if (!mascara(i, j)) continue;
            double x = 0;
            double y = 0;
            int n = 0;
            for (int nj = std::max(0, j - 1); nj <= std::min(mascara.linhas - 1, j + 1); ++nj) {
                for (int ni = std::max(0, i - 1); ni <= std::min(mascara.colunas - 1, i + 1); ++ni) {
                    if (!mascara(ni, nj)) continue;
                    x += cosseno(orientacao(ni, nj));
                    y += seno(orientacao(ni, nj));
                    ++n;
                }
            }
            soma += std::sqrt(x * x + y * y) / n;
            ++blocos;
        }
    }
    return blocos == 0 ? 0 : soma / blocos;
}

}  // namespace

// Each input counts up to where more of it no longer lifts the genuine scores on the shared sets: half
// of the image holding the finger, 30 minutiae, and a coherence from 0.7 (a smeared or broken flow) to
// 0.95 (a clean one), squared because the genuine scores fall fast as the flow breaks up.
int notaQualidade(double area, double coerencia, int minucias) {
    const double fatorArea = std::clamp(area / 0.5, 0.0, 1.0);
    const double fatorCoerencia = std::clamp((coerencia - 0.7) / 0.25, 0.0, 1.0);
    const double fatorMinucias = std::clamp(minucias / 30.0, 0.0, 1.0);
    return static_cast<int>(std::lround(100 * fatorArea * fatorCoerencia * fatorCoerencia * fatorMinucias));
}

// On the shared sets, images graded 85 or more match their other impressions in more than 80 % of the
// genuine pairs; below 35 their mean genuine score falls under the decision threshold.
std::string_view palavraQualidade(int nota) {
    if (nota >= 85) return "boa";
    if (nota >= 35) return "regular";
    return "ruim";
}

bool ColetorQualidade::Accepts(std::string_view chave) const {
    return chave == chaveMascara || chave == chaveOrientacao;
}

nucleo::Status ColetorQualidade::Accept(std::string_view chave, std::string_view,
                                        std::span<const std::byte> dados) {
    if (chave == chaveMascara) mascara_ = lerGrade<std::uint8_t>(dados);
    if (chave == chaveOrientacao) orientacao_ = lerGrade<double>(dados);
    return {};
}

Qualidade ColetorQualidade::qualidade(int minucias) const {
    Qualidade q;
    q.Minucias = minucias;
    const bool mesmaGrade = mascara_.colunas == orientacao_.colunas && mascara_.linhas == orientacao_.linhas;
    if (mascara_.celulas.empty() || !mesmaGrade) return q;
    const auto dedo = std::count_if(mascara_.celulas.begin(), mascara_.celulas.end(),
                                    [](std::uint8_t v) { return v != 0; });
    q.Area = static_cast<double>(dedo) / static_cast<double>(mascara_.celulas.size());
    q.Coerencia = coerenciaMedia(mascara_, orientacao_);
    q.Nota = notaQualidade(q.Area, q.Coerencia, minucias);
    return q;
}

}  // namespace motor
