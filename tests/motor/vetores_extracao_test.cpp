// Extraction of the reference's test vectors, checked stage by stage against its recorded sums,
// counts and templates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "dados_teste.hpp"
#include "motor/extrator.hpp"
#include "motor/reserva_trabalho.hpp"
#include "motor/template_busca.hpp"
#include "motor/trabalhadores.hpp"

namespace motor::teste {
namespace {

struct Vetor {
    const char* estagios;  // stage dump of the reference
    const char* entrada;   // raw grey file, or "mosaic"
    int largura;
    int altura;
    double dpi;
};

const Vetor vetores[] = {
    {"stages-probe-500dpi.txt", "probe-png.dat", 388, 374, 500},
    {"stages-probe-400dpi.txt", "probe-png.dat", 388, 374, 400},
    {"stages-probe-600dpi.txt", "probe-png.dat", 388, 374, 600},
    {"stages-matching-500dpi.txt", "matching-png.dat", 388, 374, 500},
    {"stages-nonmatching-500dpi.txt", "nonmatching-png.dat", 388, 374, 500},
    {"stages-mosaic-500dpi.txt", "mosaic", 776, 748, 500},
    {"stages-gray-probe-500dpi.txt", "gray-probe.dat", 332, 533, 500},
    {"stages-gray-probe-600dpi.txt", "gray-probe.dat", 332, 533, 600},
    {"stages-gray-matching-500dpi.txt", "gray-matching.dat", 320, 407, 500},
    {"stages-gray-nonmatching-500dpi.txt", "gray-nonmatching.dat", 333, 435, 500},
    {"stages-gray-mosaic-500dpi.txt", "gray-mosaic.dat", 666, 1066, 500},
};

enum class Medida { soma, verdadeiros, nos, minucias };

// What each line of the stage dump states, and which published key holds it.
struct Expectativa {
    const char* padrao;
    const char* chave;
    Medida medida;
};

const Expectativa expectativas[] = {
    {R"(^input .* sum=(\S+))", "decoded-image", Medida::soma},
    {R"(^scaled \S+ sum=(\S+))", "scaled-image", Medida::soma},
    {R"(^contrast sum=(\S+))", "contrast", Medida::soma},
    {R"(absolute-mask true=(\d+))", "absolute-contrast-mask", Medida::verdadeiros},
    {R"(relative-mask true=(\d+))", "relative-contrast-mask", Medida::verdadeiros},
    {R"(\(foreground\) true=(\d+))", "filtered-mask", Medida::verdadeiros},
    {R"(^equalized sum=(\S+))", "equalized-image", Medida::soma},
    {R"(doubled angle\) sum=(\S+))", "block-orientation", Medida::soma},
    {R"(^parallel sum=(\S+))", "parallel-smoothing", Medida::soma},
    {R"(orthogonal sum=(\S+))", "orthogonal-smoothing", Medida::soma},
    {R"(^binarized true=(\d+))", "binarized-image", Medida::verdadeiros},
    {R"(^pixel mask true=(\d+))", "pixel-mask", Medida::verdadeiros},
    {R"(cleaned binary true=(\d+))", "filtered-binary-image", Medida::verdadeiros},
    {R"(^inverted true=(\d+))", "inverted-binary-image", Medida::verdadeiros},
    {R"(inner mask true=(\d+))", "inner-mask", Medida::verdadeiros},
    {R"(thinned ridges true=(\d+))", "ridges-thinned-skeleton", Medida::verdadeiros},
    {R"(thinned valleys true=(\d+))", "valleys-thinned-skeleton", Medida::verdadeiros},
    {R"(^collected=(\d+))", "skeleton-minutiae", Medida::minucias},
    {R"( inner=(\d+))", "inner-minutiae", Medida::minucias},
    {R"( cloud=(\d+))", "removed-minutia-clouds", Medida::minucias},
    {R"( top=(\d+))", "top-minutiae", Medida::minucias},
};

std::string medir(const Gravador& g, const std::string& chave, Medida m) {
    switch (m) {
        case Medida::soma: {
            char texto[64];
            std::snprintf(texto, sizeof texto, "%.6f", resumirMatrizReal(g[chave]).soma);
            return texto;
        }
        case Medida::verdadeiros:
            return std::to_string(static_cast<long>(resumirMatrizBool(g[chave]).soma));
        case Medida::nos:
            return std::to_string(contarNos(g[chave]));
        case Medida::minucias:
            return std::to_string(lerMinucias(g[chave]).size());
    }
    return {};
}

// "x y direction type" as the dump prints a minutia: "%3d %3d %.7f E".
std::string textoMinucia(const MinuciaInterna& mi) {
    char texto[64];
    std::snprintf(texto, sizeof texto, "%3d %3d %.7f %c", mi.posicao.x, mi.posicao.y,
                  static_cast<double>(mi.direcao), mi.tipo == TipoMinucia::terminacao ? 'E' : 'B');
    return texto;
}

// Each star as "neighbour:length:reference angle:neighbour angle" items.
std::vector<std::vector<std::string>> lerEstrelas(std::span<const std::byte> dados) {
    std::vector<std::vector<std::string>> estrelas;
    std::size_t pos = 0;
    auto ler = [&](auto& v) {
        std::memcpy(&v, dados.data() + pos, sizeof v);
        pos += sizeof v;
    };
    std::int32_t n = 0;
    ler(n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t arestas = 0;
        ler(arestas);
        auto& estrela = estrelas.emplace_back();
        for (std::int32_t k = 0; k < arestas; ++k) {
            std::int32_t vizinha = 0, comprimento = 0;
            float ref = 0, viz = 0;
            ler(vizinha);
            ler(comprimento);
            ler(ref);
            ler(viz);
            char texto[96];
            std::snprintf(texto, sizeof texto, "%d:%d:%.7f:%.7f", vizinha, comprimento,
                          static_cast<double>(ref), static_cast<double>(viz));
            estrela.push_back(texto);
        }
    }
    return estrelas;
}

std::string textoEstrela(const std::vector<std::string>& estrela) {
    std::string t;
    for (const std::string& e : estrela)
        t += (t.empty() ? "" : " ") + e;
    return t;
}

class VetoresExtracao : public ::testing::TestWithParam<Vetor> {};

TEST_P(VetoresExtracao, EstagiosIguaisAosDaReferencia) {
    PULAR_SEM_DADOS(dados);
    const Vetor& v = GetParam();
    const auto pasta = dados / "vetores-sourceafis";
    const std::vector<std::uint8_t> cinza = cinzaDoVetor(pasta, v.entrada);
    auto imagem = criarImagem(v.largura, v.altura, cinza, v.dpi);
    ASSERT_TRUE(imagem.has_value());
    Gravador gravador;
    Trabalhadores trabalhadores(2);
    ReservaTrabalho reserva;
    auto modelo = extrairModelo(*imagem, gravador, trabalhadores, reserva);
    ASSERT_TRUE(modelo.has_value()) << modelo.error().mensagem();

    const TemplateBusca busca(modelo->largura, modelo->altura, modelo->minucias, gravador);
    const std::vector<MinuciaInterna> ordenadas = lerMinucias(gravador["shuffled-minutiae"]);
    const std::vector<std::vector<std::string>> estrelas = lerEstrelas(gravador["edge-table"]);

    int conferidos = 0;
    enum class Secao { estagios, pontos, arestas } secao = Secao::estagios;
    std::smatch m;
    const std::regex contagemNos(R"(((?:ridges|valleys)-[a-z-]+)=(\d+))");
    for (const std::string& linha : lerLinhas(pasta / v.estagios)) {
        if (linha.starts_with("search template minutiae")) secao = Secao::pontos;
        if (linha.starts_with("edge table")) secao = Secao::arestas;
        if (secao != Secao::estagios && std::regex_search(linha, m, std::regex(R"(^ *(\d+): (.*)$)"))) {
            const std::size_t i = std::stoul(m[1].str());
            if (secao == Secao::pontos) {
                ASSERT_LT(i, ordenadas.size());
                EXPECT_EQ(textoMinucia(ordenadas[i]), m[2].str()) << "minúcia " << i << " em " << v.estagios;
            } else {
                ASSERT_LT(i, estrelas.size());
                EXPECT_EQ(textoEstrela(estrelas[i]), m[2].str()) << "estrela " << i << " em " << v.estagios;
            }
            ++conferidos;
            continue;
        }
        for (const Expectativa& e : expectativas) {
            if (!std::regex_search(linha, m, std::regex(e.padrao))) continue;
            EXPECT_EQ(medir(gravador, e.chave, e.medida), m[1].str()) << e.chave << " em " << v.estagios;
            ++conferidos;
        }
        if (linha.starts_with("skeleton minutia counts")) {
            for (std::sregex_iterator it(linha.begin(), linha.end(), contagemNos), fim; it != fim; ++it) {
                EXPECT_EQ(medir(gravador, (*it)[1].str(), Medida::nos), (*it)[2].str())
                    << (*it)[1] << " em " << v.estagios;
                ++conferidos;
            }
        }
        if (std::regex_search(linha, m, std::regex(R"(^scaled (\d+)x(\d+))"))) {
            EXPECT_EQ(modelo->largura, std::stoi(m[1].str()));
            EXPECT_EQ(modelo->altura, std::stoi(m[2].str()));
        }
    }
    EXPECT_EQ(conferidos, std::size(expectativas) + 12 + ordenadas.size() + 2)
        << "o arquivo de estágios mudou de formato";
}

INSTANTIATE_TEST_SUITE_P(Referencia, VetoresExtracao, ::testing::ValuesIn(vetores), [](const auto& p) {
    std::string nome = p.param.estagios;
    nome = nome.substr(7, nome.size() - 11);
    std::erase(nome, '-');
    return nome;
});

}  // namespace
}  // namespace motor::teste
