/*
 * Measures how closely this engine agrees with stored SourceAFIS results, per image set. It loads
 * the reference tables, extracts each image and compares its minutiae with the reference, then
 * scores the listed pairs with the comparators built in that first pass. Both passes run in
 * parallel and write only to slots of their own; the totals are added up afterwards on the calling
 * thread, so the counters need no lock. Images and pairs that could not be processed stay in the
 * totals and count as disagreement.
 */
#include "concordancia.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "dados_teste.hpp"
#include "motor/comparador.hpp"
#include "motor/configuracao.hpp"
#include "motor/extrator.hpp"

namespace motor::teste {

namespace {

// Splits at every comma, with no support for quoted fields. An empty field in the middle is kept,
// but one after a final comma is dropped: "a,b," gives two fields.
std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> c;
    std::istringstream in(linha);
    for (std::string campo; std::getline(in, campo, ',');)
        c.push_back(campo);
    return c;
}

// A minutia as minutiae.csv writes it: "x,y,direction,type".
std::string textoMinucia(const MinuciaInterna& m) {
    // Agreement is decided on this text, so directions are equal when they print the same at six
    // decimals: 1.5 becomes "1.500000".
    char texto[96];
    std::snprintf(texto, sizeof texto, "%d,%d,%.6f,%s", m.posicao.x, m.posicao.y,
                  static_cast<double>(m.direcao),
                  m.tipo == TipoMinucia::terminacao ? "ENDING" : "BIFURCATION");
    return texto;
}

struct Imagem {
    std::string conjunto;
    std::string nome;
    int largura = 0;
    int altura = 0;
    double dpi = 0;
    std::vector<std::string> referencia;   // the reference's minutiae
    // Stays empty when extraction fails, which makes the scoring pass skip the image's pairs.
    std::optional<Comparador> comparador;  // the image's search template, ready to be a probe
};

}  // namespace

std::vector<ConcordanciaConjunto> medirConcordancia(const std::filesystem::path& dados) {
    const auto pastaRef = dados / "referencia-sourceafis";
    std::vector<Imagem> imagens;
    std::map<std::string, std::size_t> indice;  // "set/image" -> position
    const auto linhasModelos = lerLinhas(pastaRef / "templates.csv");
    // Row 0 is the header, here and in the other two tables.
    for (std::size_t i = 1; i < linhasModelos.size(); ++i) {
        const auto c = campos(linhasModelos[i]);
        // The position is taken before the push_back, so it is the index the new image will have.
        // The set is part of the key because two sets may use the same image name.
        indice[c[0] + "/" + c[1]] = imagens.size();
        imagens.push_back({c[0], c[1], std::stoi(c[3]), std::stoi(c[4]), std::stod(c[5]), {}, std::nullopt});
    }
    const auto linhasMinucias = lerLinhas(pastaRef / "minutiae.csv");
    for (std::size_t i = 1; i < linhasMinucias.size(); ++i) {
        const auto c = campos(linhasMinucias[i]);
        // Rows are appended in file order, and that order matters in the comparison below. at()
        // throws when a row names an image that templates.csv lacks.
        imagens[indice.at(c[0] + "/" + c[1])].referencia.push_back(c[3] + "," + c[4] + "," + c[5] + "," +
                                                                   c[6]);
    }

    // Images in parallel, each extracted on one thread: results do not depend on the split.
    Trabalhadores& trabalhadores = configuracao().trabalhadores;
    // Ints rather than bools: vector<bool> packs neighbours into shared bytes, and threads writing
    // adjacent entries would race.
    std::vector<int> iguais(imagens.size());
    trabalhadores.emFaixas(static_cast<int>(imagens.size()), [&](int inicio, int fim) {
        ReservaTrabalho reserva;  // this thread's, kept from one image to the next
        for (int i = inicio; i < fim; ++i) {
            Imagem& im = imagens[static_cast<std::size_t>(i)];
            auto modelo = extrairPng(dados / "digitais" / im.conjunto / (im.nome + ".png"), im.dpi,
                                     im.largura, im.altura, reserva);
            // The image keeps its 0 in iguais and is later listed among the different ones.
            if (!modelo) continue;
            semTransparencia nada;
            TemplateBusca busca(modelo->largura, modelo->altura, std::move(modelo->minucias), nada);
            std::vector<std::string> nossas;
            // Read from busca, since the minutiae were moved out of modelo, and before busca
            // itself is moved into the comparator.
            for (const MinuciaInterna& m : busca.minucias())
                nossas.push_back(textoMinucia(m));
            // Equal means the same count, the same order and the same text for each minutia; one
            // swapped pair makes the image differ.
            iguais[static_cast<std::size_t>(i)] = nossas == im.referencia;
            im.comparador.emplace(std::move(busca));
        }
    });

    std::vector<ConcordanciaConjunto> resultado;
    std::map<std::string, std::size_t> posicao;
    for (std::size_t i = 0; i < imagens.size(); ++i) {
        // A set gets its entry at its first image, so the results follow the order of
        // templates.csv.
        if (!posicao.contains(imagens[i].conjunto)) {
            posicao[imagens[i].conjunto] = resultado.size();
            resultado.emplace_back().conjunto = imagens[i].conjunto;
        }
        ConcordanciaConjunto& r = resultado[posicao[imagens[i].conjunto]];
        ++r.imagens;
        r.modelosIguais += iguais[i];
        if (!iguais[i]) r.modelosDiferentes.push_back(imagens[i].nome);
    }

    const double limiar = configuracao().limiarFMR10000;
    std::vector<std::vector<std::string>> pares;
    const auto linhasPontuacoes = lerLinhas(pastaRef / "scores.csv");
    for (std::size_t i = 1; i < linhasPontuacoes.size(); ++i)
        pares.push_back(campos(linhasPontuacoes[i]));
    std::vector<std::uint8_t> proxima(pares.size()), mesmoVeredicto(pares.size());
    // Pairs in parallel; each score is computed on its own and lands in its own slot.
    trabalhadores.emFaixas(static_cast<int>(pares.size()), [&](int inicio, int fim) {
        for (int i = inicio; i < fim; ++i) {
            const auto& c = pares[static_cast<std::size_t>(i)];
            // Both images of a pair belong to the set in column 0. at() only reads the map, which
            // lets the threads share it; operator[] could insert.
            const Imagem& sonda = imagens[indice.at(c[0] + "/" + c[1])];
            const Imagem& candidata = imagens[indice.at(c[0] + "/" + c[2])];
            // Both marks stay 0, so the pair counts as neither close nor of equal verdict.
            if (!sonda.comparador || !candidata.comparador) continue;
            const double nossa = sonda.comparador->comparar(candidata.comparador->sonda()).bruta;
            const double deles = std::stod(c[5]);
            proxima[static_cast<std::size_t>(i)] = std::fabs(nossa - deles) <= 0.001;
            // Kept apart from closeness because neither implies the other. With a threshold of 40,
            // scores of 39.9998 and 40.0002 are close but fall on opposite sides, while 60 and 90
            // are far apart and agree.
            mesmoVeredicto[static_cast<std::size_t>(i)] = (nossa >= limiar) == (deles >= limiar);
        }
    });
    for (std::size_t i = 0; i < pares.size(); ++i) {
        // at() throws if a pair names a set that has no image in templates.csv.
        ConcordanciaConjunto& r = resultado[posicao.at(pares[i][0])];
        ++r.pares;
        r.pontuacoesProximas += proxima[i];
        r.veredictosIguais += mesmoVeredicto[i];
    }
    return resultado;
}

}  // namespace motor::teste
