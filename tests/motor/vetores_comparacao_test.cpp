// Templates of the reference's test vectors bit for bit, and its scores for every ordered pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "dados_teste.hpp"
#include "motor/comparador.hpp"
#include "motor/extrator.hpp"
#include "motor/reserva_trabalho.hpp"
#include "motor/trabalhadores.hpp"

namespace motor::teste {
namespace {

// The raw input behind each template name of the reference's files, and its resolution.
struct Entrada {
    const char* nome;
    const char* arquivo;
    int largura;
    int altura;
};

const Entrada entradas[] = {
    {"data/probe.png", "probe-png.dat", 388, 374},
    {"data/matching.png", "matching-png.dat", 388, 374},
    {"data/nonmatching.png", "nonmatching-png.dat", 388, 374},
    {"data/gray-probe.dat:332x533", "gray-probe.dat", 332, 533},
    {"data/gray-matching.dat:320x407", "gray-matching.dat", 320, 407},
    {"data/gray-nonmatching.dat:333x435", "gray-nonmatching.dat", 333, 435},
    {"data/gray-mosaic.dat:666x1066", "gray-mosaic.dat", 666, 1066},
    {"mosaic", "mosaic", 776, 748},
};

struct ArquivoModelos {
    const char* arquivo;
    double dpi;
};

const ArquivoModelos arquivosModelos[] = {
    {"templates-500dpi.txt", 500},
    {"templates-gray-mosaic-500dpi.txt", 500},
    {"templates-gray-probe-600dpi.txt", 600},
};

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class ModelosReferencia : public ::testing::TestWithParam<ArquivoModelos> {};

TEST_P(ModelosReferencia, MinuciasIdenticasBitABit) {
    PULAR_SEM_DADOS(dados);
    const auto pasta = dados / "vetores-sourceafis";
    const auto modelos = lerModelos(pasta / GetParam().arquivo);
    ASSERT_FALSE(modelos.empty());
    Trabalhadores trabalhadores(2);
    semTransparencia nada;
    ReservaTrabalho reserva;  // shared by the images, as a worker extracting one after another
    for (const ModeloReferencia& ref : modelos) {
        const Entrada* e = std::find_if(std::begin(entradas), std::end(entradas),
                                        [&](const Entrada& x) { return ref.nome == x.nome; });
        ASSERT_NE(e, std::end(entradas)) << ref.nome;
        auto imagem = criarImagem(e->largura, e->altura, cinzaDoVetor(pasta, e->arquivo), GetParam().dpi);
        ASSERT_TRUE(imagem.has_value());
        auto modelo = extrairModelo(*imagem, nada, trabalhadores, reserva);
        ASSERT_TRUE(modelo.has_value());
        EXPECT_EQ(modelo->largura, ref.largura) << ref.nome;
        EXPECT_EQ(modelo->altura, ref.altura) << ref.nome;
        const TemplateBusca busca(modelo->largura, modelo->altura, modelo->minucias, nada);
        ASSERT_EQ(busca.minucias().size(), ref.minucias.size()) << ref.nome;
        for (std::size_t i = 0; i < ref.minucias.size(); ++i) {
            const MinuciaInterna& a = busca.minucias()[i];
            const MinuciaInterna& b = ref.minucias[i];
            EXPECT_TRUE(a.posicao == b.posicao && bits(a.direcao) == bits(b.direcao) && a.tipo == b.tipo)
                << ref.nome << " minúcia " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Referencia, ModelosReferencia, ::testing::ValuesIn(arquivosModelos),
                         [](const auto& p) {
                             std::string nome = p.param.arquivo;
                             nome = nome.substr(10, nome.size() - 14);
                             std::erase(nome, '-');
                             return nome.empty() ? std::string("principais") : nome;
                         });

std::string comQuatroCasas(double v) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.4f", v);
    return texto;
}

TEST(PontuacoesReferencia, TodosOsParesComOsDigitosImpressos) {
    PULAR_SEM_DADOS(dados);
    const auto pasta = dados / "vetores-sourceafis";
    semTransparencia nada;
    std::vector<TemplateBusca> buscas;
    for (const ModeloReferencia& m : lerModelos(pasta / "templates-500dpi.txt")) {
        buscas.emplace_back(m.largura, m.altura, m.minucias, nada);
    }
    ASSERT_EQ(buscas.size(), 7u);
    const std::regex formato(
        R"(^(\d+) vs (\d+): shaped=(\S+) raw=(\S+) pairs=(\d+) support=(\d+) roots=(\d+))");
    int pares = 0;
    for (const std::string& linha : lerLinhas(pasta / "scores-500dpi.txt")) {
        std::smatch m;
        if (!std::regex_search(linha, m, formato)) continue;
        const Comparador comparador(buscas.at(std::stoul(m[1].str())));
        const Pontuacao p = comparador.comparar(buscas.at(std::stoul(m[2].str())));
        EXPECT_EQ(comQuatroCasas(p.moldada), m[3].str()) << linha;
        EXPECT_EQ(comQuatroCasas(p.bruta), m[4].str()) << linha;
        EXPECT_EQ(p.pares, std::stoi(m[5].str())) << linha;
        EXPECT_EQ(p.apoio, std::stoi(m[6].str())) << linha;
        EXPECT_EQ(p.raizes, std::stoi(m[7].str())) << linha;
        ++pares;
    }
    EXPECT_EQ(pares, 49);
}

}  // namespace
}  // namespace motor::teste
