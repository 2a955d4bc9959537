// How well the capture grade ranks images by how well they match their own finger, on the shared sets:
// for each image its grade and the mean raw score of its genuine pairs (both directions, every other
// impression of the same finger), then Spearman's rank correlation between the two per set and over all
// images, for the grade and for each of its three inputs, and the genuine match rate by grade band,
// which is what the words boa / regular / ruim are chosen from.
// Usage: calibrar_qualidade [--csv arquivo.csv]; data: $VESTRIO_DADOS_COMPARTILHADOS, else the folder
// configured at build time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "dados_teste.hpp"
#include "motor/comparador.hpp"
#include "motor/motor.hpp"
#include "plataforma/png.hpp"

namespace {

// Compared with the raw score (bruta), not with the grade. It affects only the aceitos counts and
// the percentages built from them; the correlations do not depend on it.
constexpr double limiarDecisao = 27.24;

struct Imagem {
    std::string conjunto;
    std::string nome;
    std::string dedo;
    motor::Qualidade qualidade;
    motor::TemplateBusca busca;
    // Holds the running sum of scores while the pairs are compared, and becomes a mean only when
    // main divides it by genuinos.
    double mediaGenuina = 0;
    int genuinos = 0;
    int aceitos = 0;  // genuine pairs at or above the decision threshold
};

// Ranks from 1 for the smallest value, returned in the order of v, with equal values sharing the
// mean of the places they occupy. For {5, 3, 5} the sorted positions are 1, 0, 2, so the result is
// {2.5, 1, 2.5}. The values must not include NaN, which would break the ordering std::sort
// requires.
std::vector<double> postos(const std::vector<double>& v) {
    std::vector<std::size_t> ordem(v.size());
    std::iota(ordem.begin(), ordem.end(), std::size_t{0});
    std::sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < ordem.size();) {
        std::size_t j = i;
        while (j + 1 < ordem.size() && v[ordem[j + 1]] == v[ordem[i]])
            ++j;
        // i and j are the zero-based ends of a run of equal values, hence the + 1: a run at
        // positions 1 and 2 gets 2.5.
        const double medio = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
        for (std::size_t k = i; k <= j; ++k)
            r[ordem[k]] = medio;
        i = j + 1;
    }
    return r;
}

// Pearson's correlation computed on the ranks, which stays correct when there are ties. Both
// vectors must have the same length and list the same images in the same order. For {10, 20, 30}
// and {1, 3, 2} the ranks are 1, 2, 3 and 1, 3, 2, so sab is 1, saa and sbb are 2, and the result
// is 0.5.
double spearman(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ra = postos(a);
    const std::vector<double> rb = postos(b);
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / n;
    const double mb = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        sab += (ra[i] - ma) * (rb[i] - mb);
        saa += (ra[i] - ma) * (ra[i] - ma);
        sbb += (rb[i] - mb) * (rb[i] - mb);
    }
    // A column whose values are all equal has no spread, and an empty one leaves the sums at zero;
    // both give 0 instead of 0 / 0.
    return saa == 0 || sbb == 0 ? 0 : sab / std::sqrt(saa * sbb);
}

// Keeps the order of `imagens`, so columns taken from the same list match index by index, as
// spearman needs.
template <class F>
std::vector<double> coluna(const std::vector<const Imagem*>& imagens, F campo) {
    std::vector<double> v;
    for (const Imagem* im : imagens)
        v.push_back(campo(*im));
    return v;
}

void linhaCorrelacoes(const char* nome, const std::vector<const Imagem*>& imagens) {
    const auto genuina = coluna(imagens, [](const Imagem& i) { return i.mediaGenuina; });
    std::printf(
        "%-22s %6zu %8.3f %8.3f %8.3f %8.3f\n", nome, imagens.size(),
        spearman(coluna(imagens, [](const Imagem& i) { return double(i.qualidade.Nota); }), genuina),
        spearman(coluna(imagens, [](const Imagem& i) { return i.qualidade.Area; }), genuina),
        spearman(coluna(imagens, [](const Imagem& i) { return i.qualidade.Coerencia; }), genuina),
        spearman(coluna(imagens, [](const Imagem& i) { return double(i.qualidade.Minucias); }), genuina));
}

}  // namespace

int main(int argc, char** argv) {
    std::string csv;
    if (argc == 3 && std::string(argv[1]) == "--csv") csv = argv[2];
    const auto dados = motor::teste::dadosCompartilhados().value_or(VESTRIO_DADOS_PADRAO);
    if (!std::filesystem::is_directory(dados / "digitais")) {
        std::fprintf(stderr, "sem dados compartilhados em %s\n", dados.string().c_str());
        return 1;
    }
    std::vector<Imagem> imagens;
    const auto linhas = motor::teste::lerLinhas(dados / "referencia-sourceafis" / "templates.csv");
    // Starts at 1 to skip the header row.
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        std::istringstream in(linhas[i]);
        std::string conjunto, nome, dedo, campo;
        std::getline(in, conjunto, ',');
        std::getline(in, nome, ',');
        std::getline(in, dedo, ',');
        // Each read overwrites campo, so what remains is the sixth column, the resolution.
        for (int c = 0; c < 3; ++c)
            std::getline(in, campo, ',');
        const double dpi = std::stod(campo);
        const auto cinza = plataforma::decodificarPNG(
            motor::teste::lerArquivo(dados / "digitais" / conjunto / (nome + ".png")));
        // An image that cannot be decoded or graded is left out altogether, neither as probe nor
        // as candidate.
        if (!cinza) continue;
        auto avaliada = motor::avaliarCinza(cinza->largura, cinza->altura, cinza->pixels, dpi);
        if (!avaliada) continue;
        imagens.push_back({conjunto, nome, dedo, avaliada->qualidade,
                           motor::paraSearchTemplate(avaliada->modelo), 0, 0, 0});
    }

    // The inner loop visits every ordered pair, so two impressions are compared twice, once from
    // each side, and each score is credited to both. With three impressions of a finger, each
    // image ends with 2 x 2 = 4 scores.
    for (Imagem& sonda : imagens) {
        const motor::Comparador comparador(sonda.busca);
        for (Imagem& outra : imagens) {
            if (&outra == &sonda || outra.conjunto != sonda.conjunto || outra.dedo != sonda.dedo) continue;
            const double nota = comparador.comparar(outra.busca).bruta;
            // Both directions count for both images.
            for (Imagem* im : {&sonda, &outra}) {
                im->mediaGenuina += nota;
                ++im->genuinos;
                if (nota >= limiarDecisao) ++im->aceitos;
            }
        }
    }
    // These lists point into `imagens`, which must not grow or be reordered from here on.
    std::map<std::string, std::vector<const Imagem*>> porConjunto;
    std::vector<const Imagem*> todas;
    for (Imagem& im : imagens) {
        // An image with no other impression of its finger has no mean to correlate; skipping it
        // also avoids a division by zero and keeps it out of the tables and the CSV.
        if (im.genuinos == 0) continue;
        im.mediaGenuina /= im.genuinos;
        porConjunto[im.conjunto].push_back(&im);
        todas.push_back(&im);
    }

    std::printf("Spearman entre cada valor e a nota média das comparações genuínas da imagem\n");
    std::printf("%-22s %6s %8s %8s %8s %8s\n", "conjunto", "imgs", "nota", "area", "coerenc", "minucias");
    for (const auto& [nome, lista] : porConjunto)
        linhaCorrelacoes(nome.c_str(), lista);
    linhaCorrelacoes("todas", todas);

    std::printf("\nPor faixa de nota: imagens, nota genuína média, pares genuínos aceitos (>= %.2f)\n",
                limiarDecisao);
    // The mean score weighs each image equally, while the percentage weighs each score: images
    // with 4 of 4 and 0 of 2 accepted give 4 / 6, or 66.7 %. Since `todas` holds only images with
    // genuine pairs, n > 0 also guarantees a nonzero divisor for the percentage.
    const auto faixa = [&](const char* nome, auto dentro) {
        int n = 0, genuinos = 0, aceitos = 0;
        double soma = 0;
        for (const Imagem* im : todas) {
            if (!dentro(im->qualidade.Nota)) continue;
            ++n;
            soma += im->mediaGenuina;
            genuinos += im->genuinos;
            aceitos += im->aceitos;
        }
        if (n > 0) std::printf("%-8s %5d %8.1f %7.1f %%\n", nome, n, soma / n, 100.0 * aceitos / genuinos);
    };
    for (int inicio = 0; inicio < 100; inicio += 10) {
        // The last band takes in 100 as well, so it spans 90-100 while the others span ten grades.
        const int fim = inicio == 90 ? 100 : inicio + 9;
        faixa((std::to_string(inicio) + "-" + std::to_string(fim)).c_str(),
              [&](int nota) { return nota >= inicio && nota <= fim; });
    }
    // The word limits come from palavraQualidade itself, so these rows follow any change made
    // there.
    for (const char* palavra : {"boa", "regular", "ruim"})
        faixa(palavra, [&](int nota) { return motor::palavraQualidade(nota) == palavra; });

    // The text fields need no quoting: they were split at commas when read, so none contains one.
    if (!csv.empty()) {
        std::ofstream saida(csv);
        saida << "conjunto,imagem,dedo,nota,area,coerencia,minucias,media_genuina,genuinos,aceitos\n";
        for (const Imagem* im : todas) {
            saida << im->conjunto << ',' << im->nome << ',' << im->dedo << ',' << im->qualidade.Nota << ','
                  << im->qualidade.Area << ',' << im->qualidade.Coerencia << ',' << im->qualidade.Minucias
                  << ',' << im->mediaGenuina << ',' << im->genuinos << ',' << im->aceitos << '\n';
        }
    }
    return 0;
}
