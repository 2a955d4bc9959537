#include "agente/config/configuracao.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "../../apoio/ambiente.hpp"
#include "plataforma/arquivos.hpp"

using namespace agente;

namespace {

void escrever(const std::filesystem::path& p, const std::string& conteudo) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

// Station data under a temporary "ProgramData", with the two environment variables unset.
class ConfigTemporaria : public ::testing::Test {
  protected:
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    apoio::AmbienteTemporario url{"BIOMETRIA_SERVIDOR_URL", std::nullopt};
    apoio::AmbienteTemporario token{"BIOMETRIA_POSTO_TOKEN", std::nullopt};
    std::filesystem::path arquivo = caminhoConfigPosto();
};

const std::string kCorrompido = " corrompido: rode \"connector-tavrino configurar\" de novo";
const std::string kOutroPC =
    "token salvo não pôde ser lido neste PC (arquivo copiado de outra máquina?): rode \"connector-tavrino "
    "configurar\" de novo";

}  // namespace

TEST(Configuracao, ResolucaoPorPrecedencia) {
    struct Caso {
        CandidatosConfig candidatos;
        std::string url, token;
    };
    const Caso casos[] = {
        {{}, servidorPadrao, ""},
        {{.linha = {"ws://linha", "t1"}, .ambiente = {"ws://amb", "t2"}, .arquivo = {"ws://arq", "t3"}},
         "ws://linha",
         "t1"},
        {{.linha = {"   ", "\t"}, .ambiente = {"ws://amb", "t2"}, .arquivo = {"ws://arq", "t3"}},
         "ws://amb",
         "t2"},
        {{.arquivo = {" ws://arq:8080 ", " t3\n"}}, "ws://arq:8080", "t3"},
        {{.linha = {" ", ""}, .ambiente = {" ", ""}, .arquivo = {" ", ""}}, servidorPadrao, ""},
        {{.linha = {"", "t1"}, .arquivo = {"ws://arq", ""}}, "ws://arq", "t1"},
    };
    for (const auto& c : casos) {
        const ConfigPosto r = resolverConfig(c.candidatos);
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.token, c.token);
    }
    // A server given in place of the built-in one is still the last candidate.
    EXPECT_EQ(resolverConfig({.arquivo = {.url = " "}, .urlPadrao = "ws://outro"}).url, "ws://outro");
    EXPECT_EQ(resolverConfig({.arquivo = {.url = "ws://arq"}, .urlPadrao = "ws://outro"}).url, "ws://arq");
    EXPECT_TRUE(std::string(servidorPadrao).starts_with("wss://"));
    EXPECT_TRUE(std::string(servidorPadrao).ends_with("/biometria/agente"));
}

TEST_F(ConfigTemporaria, CaminhoNaPastaDeDadosDoPrograma) {
    EXPECT_EQ(arquivo, pasta.caminho() / "ConnectorTavrino" / "posto.json");
    apoio::AmbienteTemporario semProgramData("ProgramData", std::nullopt);
    EXPECT_EQ(caminhoConfigPosto(), plataforma::pastaDadosDoSistema() / "ConnectorTavrino" / "posto.json");
}

TEST_F(ConfigTemporaria, SemArquivoEConfiguracaoVazia) {
    const auto r = lerConfigPosto(arquivo);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->url, "");
    EXPECT_EQ(r->token, "");
    const ConfigEfetiva e = configuracaoEfetiva({});
    EXPECT_FALSE(e.erroArquivo.has_value());
    EXPECT_EQ(e.config.url, servidorPadrao);
    EXPECT_EQ(e.config.token, "");
}

TEST_F(ConfigTemporaria, FormatoDoArquivoComTokenVazio) {
    ASSERT_TRUE(salvarConfigPosto(arquivo, " ws://a<b>&c ", "").has_value());
    EXPECT_EQ(apoio::lerTexto(arquivo),
              "{\n  \"url\": \" ws://a\\u003cb\\u003e\\u0026c \",\n  \"token_cifrado\": \"\"\n}");
    const auto r = lerConfigPosto(arquivo);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->url, " ws://a<b>&c ");
    EXPECT_EQ(r->token, "");
}

// The proxy's user and password are sealed as the token is; the address and the token keep whatever the
// other writer stored, and a proxy removed leaves the file in its two-member form.
TEST_F(ConfigTemporaria, ProxyDoPostoGuardadoAoLadoDoToken) {
    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://s/agente", "tok-1").has_value());
    ASSERT_TRUE(salvarProxyPosto(arquivo, "http://ana:s%40nha@proxy.empresa:3128").has_value());
    const std::string comProxy = apoio::lerTexto(arquivo);
    EXPECT_EQ(comProxy.find("s%40nha"), std::string::npos) << comProxy;
    EXPECT_EQ(comProxy.find("ana"), std::string::npos) << comProxy;
    EXPECT_NE(comProxy.find("\"proxy\": \"http://proxy.empresa:3128\""), std::string::npos) << comProxy;
    auto lido = lerConfigPosto(arquivo);
    ASSERT_TRUE(lido) << lido.error().mensagem();
    EXPECT_EQ(lido->url, "wss://s/agente");
    EXPECT_EQ(lido->token, "tok-1");
    EXPECT_EQ(lido->proxy, "http://ana:s%40nha@proxy.empresa:3128");

    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://outro/agente", "").has_value());
    lido = lerConfigPosto(arquivo);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->proxy, "http://ana:s%40nha@proxy.empresa:3128");
    EXPECT_EQ(configuracaoEfetiva({}).config.proxy, "http://ana:s%40nha@proxy.empresa:3128");

    ASSERT_TRUE(salvarProxyPosto(arquivo, "proxy2:8080").has_value());
    EXPECT_EQ(lerConfigPosto(arquivo)->proxy, "proxy2:8080");
    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://s/agente", "").has_value());
    ASSERT_TRUE(salvarProxyPosto(arquivo, "").has_value());
    EXPECT_EQ(apoio::lerTexto(arquivo), "{\n  \"url\": \"wss://s/agente\",\n  \"token_cifrado\": \"\"\n}");
}

// A proxy is not written over a file that cannot be read: its address and token would be lost.
TEST_F(ConfigTemporaria, ProxyNaoSobrescreveArquivoCorrompido) {
    escrever(arquivo, "{corrompido");
    const auto r = salvarProxyPosto(arquivo, "http://p:3128");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), lerConfigPosto(arquivo).error().mensagem());
    EXPECT_EQ(apoio::lerTexto(arquivo), "{corrompido");
}

TEST_F(ConfigTemporaria, TokenCifradoIdaEVolta) {
    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://servidor/biometria/agente", "tok-ção-123").has_value());
    const std::string primeiro = apoio::lerTexto(arquivo);
    EXPECT_EQ(primeiro.find("tok-"), std::string::npos) << "o token não pode ficar legível no arquivo";
    const auto r = lerConfigPosto(arquivo);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->url, "wss://servidor/biometria/agente");
    EXPECT_EQ(r->token, "tok-ção-123");

    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://servidor/biometria/agente", "tok-ção-123").has_value());
    const std::string segundo = apoio::lerTexto(arquivo);
    const std::string prefixo = "{\n  \"url\": \"wss://servidor/biometria/agente\",\n  \"token_cifrado\": \"";
    EXPECT_TRUE(primeiro.starts_with(prefixo));
    EXPECT_TRUE(segundo.starts_with(prefixo));
    EXPECT_NE(primeiro, segundo) << "cada cifragem deve dar um texto diferente";

    size_t restantes = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(arquivo.parent_path()))
        ++restantes;
    EXPECT_GE(restantes, 1u);
    for (const auto& e : std::filesystem::directory_iterator(arquivo.parent_path())) {
        EXPECT_EQ(e.path().extension() == ".tmp", false) << "sobrou arquivo temporário: " << e.path();
    }
}

TEST_F(ConfigTemporaria, ArquivosDanificados) {
    struct Caso {
        std::string conteudo;
        std::string erro;  // empty: readable
        std::string url;
    };
    const std::string caminho = plataforma::textoCaminho(arquivo);
    const Caso casos[] = {
        {"{\"URL\": \"ws://maiusculas\", \"Token_Cifrado\": \"\", \"outra\": 1}", "", "ws://maiusculas"},
        {"{\"url\": \"ws://a\", \"url\": \"ws://b\"}", "", "ws://b"},
        {"{\"url\": null}", "", ""},
        {"{}", "", ""},
        {"{\"url\": \"ws://x\"", caminho + kCorrompido, ""},
        {"[]", caminho + kCorrompido, ""},
        {"{\"url\": 5}", caminho + kCorrompido, ""},
        {"{\"url\": \"ws://x\", \"token_cifrado\": \"não é base64!\"}", caminho + kCorrompido, ""},
        {"{\"url\": \"ws://x\", \"token_cifrado\": \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}", kOutroPC, ""},
    };
    for (const auto& c : casos) {
        escrever(arquivo, c.conteudo);
        const auto r = lerConfigPosto(arquivo);
        if (c.erro.empty()) {
            ASSERT_TRUE(r.has_value()) << c.conteudo << ": " << r.error().mensagem();
            EXPECT_EQ(r->url, c.url);
        } else {
            ASSERT_FALSE(r.has_value()) << c.conteudo;
            EXPECT_EQ(r.error().mensagem(), c.erro);
        }
    }
}

TEST_F(ConfigTemporaria, TokenDaLinhaDeComandoVenceArquivoDanificado) {
    escrever(arquivo, "{\"url\": \"ws://x\", \"token_cifrado\": \"%%%\"}");
    apoio::AmbienteTemporario tokenAmbiente("BIOMETRIA_POSTO_TOKEN", "do-ambiente");
    apoio::AmbienteTemporario urlAmbiente("BIOMETRIA_SERVIDOR_URL", " ws://ambiente:9 ");
    const ConfigEfetiva e = configuracaoEfetiva({.token = " da-linha "});
    ASSERT_TRUE(e.erroArquivo.has_value());
    EXPECT_EQ(e.erroArquivo->mensagem(), plataforma::textoCaminho(arquivo) + kCorrompido);
    EXPECT_EQ(e.config.token, "da-linha");
    EXPECT_EQ(e.config.url, "ws://ambiente:9");
}

// A reader running beside repeated saves only ever sees a whole file, the old one or the new one.
TEST_F(ConfigTemporaria, LeitorDuranteGravacoesVeSempreUmArquivoInteiro) {
    const ConfigPosto a{"wss://a/biometria/agente", "tok-a"}, b{"wss://b/biometria/agente", "tok-b"};
    ASSERT_TRUE(salvarConfigPosto(arquivo, a.url, a.token).has_value());
    std::atomic<bool> gravando = true;
    std::thread gravador([&] {
        for (int i = 0; i < 200; ++i) {
            const ConfigPosto& c = i % 2 ? a : b;
            EXPECT_TRUE(salvarConfigPosto(arquivo, c.url, c.token).has_value());
        }
        gravando = false;
    });
    int leituras = 0;
    while (gravando) {
        const auto r = lerConfigPosto(arquivo);
        if (!r) {
            ADD_FAILURE() << r.error().mensagem();
            continue;
        }
        EXPECT_TRUE((r->url == a.url && r->token == a.token) || (r->url == b.url && r->token == b.token))
            << r->url << " " << r->token;
        ++leituras;
    }
    gravador.join();
    EXPECT_GT(leituras, 0);
}

// Temporaries of a writer killed before its rename are removed by the next save; one that another writer
// is filling right now, and files that only look alike, stay.
TEST_F(ConfigTemporaria, SalvarRemoveTemporariosAbandonados) {
    const auto pastaDoArquivo = arquivo.parent_path();
    const auto ao = [&](const std::string& nome) { return pastaDoArquivo / nome; };
    const std::vector<std::filesystem::path> abandonados = {ao("posto.json.0badcafe.tmp"),
                                                            ao("posto.json.12345678.tmp")};
    const std::vector<std::filesystem::path> ficam = {ao("posto.json.feedf00d.tmp"),  // being written now
                                                      ao("posto.json.antigo"), ao("outro.json.0badcafe.tmp"),
                                                      ao("posto.json.0badcafe.tmp.bak")};
    const auto umaHoraAtras = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& p : abandonados) {
        escrever(p, "{\"url\":\"meio");
        std::filesystem::last_write_time(p, umaHoraAtras);
    }
    for (const auto& p : ficam) {
        escrever(p, "x");
        if (p.filename() != "posto.json.feedf00d.tmp") std::filesystem::last_write_time(p, umaHoraAtras);
    }

    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://a/agente", "tok").has_value());
    for (const auto& p : abandonados)
        EXPECT_FALSE(std::filesystem::exists(p)) << p;
    for (const auto& p : ficam)
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
    EXPECT_EQ(lerConfigPosto(arquivo)->token, "tok");
}

// The chosen reader belongs to the computer: saving the address and the token (configurar, pairing, a
// refused token) keeps it, and choosing a reader keeps the address and the sealed token.
TEST_F(ConfigTemporaria, LeitorEscolhidoSobreviveAsGravacoes) {
    const std::string leitor = "SecuGen Hamster Pro 20, série H58";
    ASSERT_TRUE(salvarLeitorDoPosto(arquivo, leitor).has_value());
    EXPECT_EQ(lerConfigPosto(arquivo)->leitor, leitor);

    ASSERT_TRUE(salvarConfigPosto(arquivo, "wss://a/agente", "tok").has_value());
    auto r = lerConfigPosto(arquivo);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->leitor, leitor);
    EXPECT_EQ(configuracaoEfetiva({}).config.leitor, leitor);

    ASSERT_TRUE(salvarLeitorDoPosto(arquivo, "").has_value());
    r = lerConfigPosto(arquivo);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->url, "wss://a/agente");
    EXPECT_EQ(r->token, "tok");
    EXPECT_EQ(r->leitor, "");
    EXPECT_EQ(apoio::lerTexto(arquivo).find("leitor"), std::string::npos);

    escrever(arquivo, "{\"url\": 5}");
    const auto s = salvarLeitorDoPosto(arquivo, leitor);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().mensagem(), plataforma::textoCaminho(arquivo) + kCorrompido);
}
