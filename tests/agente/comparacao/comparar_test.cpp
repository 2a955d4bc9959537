// Extraction from PNG bytes, comparison of image files and the "comparar" command, on synthetic
// fingerprints written to a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "agente/comparacao/comparar.hpp"
#include "agente/comparacao/modelo_png.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "dados_teste.hpp"
#include "motor/motor.hpp"
#include "nucleo/opcoes.hpp"
#include "padrao_sintetico.hpp"
#include "plataforma/png.hpp"

namespace agente::teste {
namespace {

using motor::teste::kAlturaSintetica;
using motor::teste::kLarguraSintetica;
using motor::teste::padraoCristas;
using motor::teste::Singularidade;
using motor::teste::Transformacao;

std::vector<Singularidade> grade() {
    std::vector<Singularidade> s;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i)
            s.push_back({100.0 + 45 * i, 110.0 + 50 * j, (i + j) % 2 ? 1 : -1});
    }
    return s;
}

std::vector<std::uint8_t> png(const std::vector<Singularidade>& s, Transformacao t = {}) {
    auto bytes = plataforma::codificarPNG(
        {kLarguraSintetica, kAlturaSintetica, padraoCristas(kLarguraSintetica, kAlturaSintetica, s, t)});
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<std::uint8_t>{});
}

// A temporary folder of its own with the test's files, removed at the end.
class Pasta {
  public:
    std::string escrever(const std::string& nome, const std::vector<std::uint8_t>& bytes) const {
        const auto p = temporaria_.caminho() / nome;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string caminho(const std::string& nome) const { return (temporaria_.caminho() / nome).string(); }

  private:
    apoio::PastaTemporaria temporaria_;
};

TEST(ExtrairPNG, MesmasMinuciasQueOsPixels) {
    auto dePng = extrairPNG(png(grade()), 500);
    auto deCinza = motor::extrairCinza(kLarguraSintetica, kAlturaSintetica,
                                       padraoCristas(kLarguraSintetica, kAlturaSintetica, grade()), 500);
    ASSERT_TRUE(dePng.has_value()) << dePng.error().mensagem();
    ASSERT_TRUE(deCinza.has_value());
    EXPECT_EQ(dePng->Largura, kLarguraSintetica);
    EXPECT_EQ(dePng->Altura, kAlturaSintetica);
    EXPECT_EQ(dePng->Minucias, deCinza->Minucias);
}

TEST(ExtrairPNG, BytesQueNaoSaoPNG) {
    const std::string texto = "isto não é uma imagem";
    auto r = extrairPNG(std::vector<std::uint8_t>(texto.begin(), texto.end()), 500);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().mensagem().starts_with("decodificar png: ")) << r.error().mensagem();
    ASSERT_TRUE(r.error().causa().has_value());
    EXPECT_EQ(r.error().mensagem(), "decodificar png: " + r.error().causa()->mensagem());
}

TEST(CompararArquivos, PontuaComoOsModelos) {
    Pasta pasta;
    const auto a = pasta.escrever("a.png", png(grade()));
    const auto b = pasta.escrever("b.png", png(grade(), {0.25, 12, -9}));
    auto pontuacao = compararArquivos(a, b, 500);
    ASSERT_TRUE(pontuacao.has_value()) << pontuacao.error().mensagem();
    EXPECT_EQ(*pontuacao, *motor::Comparar(*extrairPNG(png(grade()), 500),
                                           *extrairPNG(png(grade(), {0.25, 12, -9}), 500)));
}

TEST(CompararArquivos, PrimeiraFalhaEncerra) {
    Pasta pasta;
    const auto boa = pasta.escrever("boa.png", png(grade()));
    const auto ruim = pasta.escrever("ruim.png", {1, 2, 3});
    const auto ausente = pasta.caminho("ausente.png");

    auto semPrimeira = compararArquivos(ausente, pasta.caminho("tambem-ausente.png"), 500);
    ASSERT_FALSE(semPrimeira.has_value());
    EXPECT_TRUE(semPrimeira.error().mensagem().starts_with("abrir " + ausente + ": "))
        << semPrimeira.error().mensagem();

    auto segundaRuim = compararArquivos(boa, ruim, 500);
    ASSERT_FALSE(segundaRuim.has_value());
    EXPECT_TRUE(segundaRuim.error().mensagem().starts_with(ruim + ": decodificar png: "))
        << segundaRuim.error().mensagem();
}

// What is not an image file is refused with a sentence that says why, before it is read whole: a folder,
// a file far bigger than any fingerprint image, and an endless device where the system has one (refused
// before any read: it is not a regular file).
TEST(CompararArquivos, PastaArquivoEnormeEDispositivoSemFim) {
    Pasta pasta;
    const auto boa = pasta.escrever("boa.png", png(grade()));
    const std::string enorme = pasta.escrever("enorme.png", std::vector<std::uint8_t>((32u << 20) + 1, 0));
    struct Caso {
        std::string caminho;
        std::string motivo;
    };
    const std::string grandeDemais =
        "o arquivo passa de 32 MB, grande demais para uma imagem de digital; confira se é o arquivo certo";
    std::vector<Caso> casos = {{pasta.caminho("."), "é uma pasta; indique um arquivo de imagem PNG"},
                               {enorme, grandeDemais}};
    if (std::filesystem::exists("/dev/zero"))
        casos.push_back({"/dev/zero",
                         "não é um arquivo comum (é um dispositivo, um pipe ou um soquete); indique "
                         "um arquivo de imagem PNG"});
    for (const Caso& c : casos) {
        auto r = compararArquivos(c.caminho, boa, 500);
        ASSERT_FALSE(r.has_value()) << c.caminho;
        EXPECT_EQ(r.error().mensagem(), "abrir " + c.caminho + ": " + c.motivo);
    }
}

TEST(CompararArquivos, CapturaRuimLevaOCaminho) {
    Pasta pasta;
    std::vector<Singularidade> poucas = grade();
    poucas.resize(11);
    const auto a = pasta.escrever("onze.png", png(poucas));
    auto r = compararArquivos(a, a, 500);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), a + ": captura_ruim: 11 minúcias");
    EXPECT_TRUE(r.error().contem(motor::errCapturaRuim()));
}

class UsoComparar : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsoComparar, ExigeDoisArquivosDepoisDasOpcoes) {
    std::ostringstream saida, erros;
    auto r = comandoComparar(GetParam(), saida, erros);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "uso: connector-tavrino comparar [-dpi 500] <a.png> <b.png>");
    EXPECT_EQ(saida.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Comparacao, UsoComparar,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"a.png"},
                                           std::vector<std::string>{"a.png", "b.png", "c.png"},
                                           std::vector<std::string>{"-dpi", "600", "a.png"},
                                           std::vector<std::string>{"a.png", "-dpi", "600", "b.png"}));

TEST(ComandoComparar, AjudaListaAOpcao) {
    std::ostringstream saida, erros;
    auto r = comandoComparar({"-h"}, saida, erros);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().contem(nucleo::errAjudaPedida()));
    EXPECT_NE(erros.str().find("resolução das imagens (o Hamster Pro 20 é 500)"), std::string::npos)
        << erros.str();
}

TEST(ComandoComparar, ImprimePontuacaoLimiarEVeredicto) {
    Pasta pasta;
    const auto a = pasta.escrever("a.png", png(grade()));
    const auto b = pasta.escrever("b.png", png(grade(), {0.25, 12, -9}));
    const double pontuacao = *compararArquivos(a, b, 500);
    std::ostringstream saida, erros;
    ASSERT_TRUE(comandoComparar({"-dpi", "500", a, b}, saida, erros).has_value());
    EXPECT_EQ(saida.str(), linhaComparacao(pontuacao, 27.24));
    EXPECT_TRUE(saida.str().ends_with("(limiar 27.24) -> MESMO DEDO\n")) << saida.str();
}

// -qualidade prints each image's grade line (and its hint, for a grade under "boa") before the score
// line, which stays what the command prints without it; the grades are the engine's, from the same
// extraction as the score.
TEST(ComandoComparar, QualidadeAntesDaPontuacaoNasImagensReais) {
    PULAR_SEM_DADOS(dados);
    const auto pasta = dados / "digitais" / "fvc2000-db1b";
    for (const auto& [a, b] : {std::pair{"101_1.png", "101_2.png"}, std::pair{"101_1.png", "102_1.png"}}) {
        const std::string caminhoA = (pasta / a).string();
        const std::string caminhoB = (pasta / b).string();
        std::ostringstream semOpcao, comOpcao, erros;
        ASSERT_TRUE(comandoComparar({caminhoA, caminhoB}, semOpcao, erros).has_value()) << erros.str();
        ASSERT_TRUE(comandoComparar({"-qualidade", caminhoA, caminhoB}, comOpcao, erros).has_value());
        std::string esperado;
        for (const std::string& caminho : {caminhoA, caminhoB}) {
            std::ifstream f(caminho, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
            const auto avaliada = avaliarPNG(bytes, 500);
            ASSERT_TRUE(avaliada.has_value()) << caminho;
            esperado += caminho + ": " + textoQualidade(avaliada->qualidade) + "\n";
            if (motor::palavraQualidade(avaliada->qualidade.Nota) != "boa")
                esperado += std::string("  dica: ") + dicaLeituraRuim + "\n";
        }
        EXPECT_EQ(comOpcao.str(), esperado + semOpcao.str());
        EXPECT_TRUE(semOpcao.str().starts_with("pontuação ")) << semOpcao.str();
    }
}

// A plain grey image: graded "ruim" with its hint, then refused as a bad capture for the comparison, as
// without the option (which prints nothing then).
TEST(ComandoComparar, QualidadeDeImagemCinzaLisa) {
    Pasta pasta;
    const auto cinza = plataforma::codificarPNG(
        {kLarguraSintetica, kAlturaSintetica,
         std::vector<std::uint8_t>(std::size_t(kLarguraSintetica) * kAlturaSintetica, 128)});
    ASSERT_TRUE(cinza.has_value());
    const auto lisa = pasta.escrever("lisa.png", *cinza);
    const auto boa = pasta.escrever("boa.png", png(grade()));
    std::ostringstream saida, erros;
    const auto r = comandoComparar({"-qualidade", lisa, boa}, saida, erros);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), lisa + ": captura_ruim: 0 minúcias");
    EXPECT_EQ(saida.str(), lisa + ": qualidade 0 (ruim), 0 minúcias\n  dica: " + dicaLeituraRuim + "\n");
    std::ostringstream semOpcao;
    const auto semQualidade = comandoComparar({lisa, boa}, semOpcao, erros);
    ASSERT_FALSE(semQualidade.has_value());
    EXPECT_EQ(semQualidade.error().mensagem(), r.error().mensagem());
    EXPECT_EQ(semOpcao.str(), "");
}

struct CasoLinha {
    double pontuacao;
    const char* linha;
};

class LinhaComparacao : public ::testing::TestWithParam<CasoLinha> {};

TEST_P(LinhaComparacao, LimiarContaComoMesmoDedo) {
    EXPECT_EQ(linhaComparacao(GetParam().pontuacao, 27.24), GetParam().linha);
}

INSTANTIATE_TEST_SUITE_P(
    Comparacao, LinhaComparacao,
    ::testing::Values(CasoLinha{27.24, "pontuação 27.24 (limiar 27.24) -> MESMO DEDO\n"},
                      CasoLinha{27.2399, "pontuação 27.24 (limiar 27.24) -> DEDOS DIFERENTES\n"},
                      CasoLinha{0, "pontuação 0.00 (limiar 27.24) -> DEDOS DIFERENTES\n"},
                      CasoLinha{117.3048, "pontuação 117.30 (limiar 27.24) -> MESMO DEDO\n"}));

}  // namespace
}  // namespace agente::teste
