// The configurar command in the process: prompts, validation, the saved file and the connection report.
#include "agente/posto/configurar.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "hub/url.hpp"
#include "plataforma/arquivos.hpp"
#include "servidor_ws.hpp"

using teste::ServidorWS;
using teste::SessaoServidor;

namespace {

const std::string kPerguntaURL = "Endereço do servidor (mostrado em Postos de biometria no Tavrino): ";
const std::string kPerguntaToken = "Token do posto (copiado ao criar o posto): ";

class Configurar : public ::testing::Test {
  protected:
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    ServidorWS servidor{[](SessaoServidor& s) { s.ler(); }};
    std::ostringstream saida, erros;

    nucleo::Status rodar(const std::vector<std::string>& args, const std::string& digitado = "") {
        std::istringstream entrada(digitado);
        return agente::comandoConfigurar(args, entrada, saida, erros, false);
    }
    std::string urlNoArquivo() {
        const auto c = agente::lerConfigPosto(agente::caminhoConfigPosto());
        return c ? c->url : "<ilegível>";
    }
    std::string tokenNoArquivo() {
        const auto c = agente::lerConfigPosto(agente::caminhoConfigPosto());
        return c ? c->token : "<ilegível>";
    }
    std::string relatorioPassou(const std::string& url) {
        return "Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto()) +
               "\n[ OK  ] Conexão com o servidor de biometria\n        servidor respondeu em " + url +
               " (o token é conferido ao rodar \"conectar\")\n\nTudo certo: o leitor está pronto para uso.\n";
    }
};

}  // namespace

TEST_F(Configurar, ComAsDuasOpcoesNaoPerguntaNada) {
    ASSERT_TRUE(rodar({"-url", servidor.url(), "-token", "tok-123"}, "não deve ser lido\n").has_value());
    EXPECT_EQ(saida.str(), relatorioPassou(servidor.url()));
    EXPECT_EQ(urlNoArquivo(), servidor.url());
    EXPECT_EQ(tokenNoArquivo(), "tok-123");
}

TEST_F(Configurar, PerguntasAparamORespondido) {
    ASSERT_TRUE(rodar({}, "  " + servidor.url("") + " \n\t tok-ção \r\n").has_value());
    EXPECT_EQ(saida.str(), kPerguntaURL + kPerguntaToken + relatorioPassou(servidor.url("") + "/agente"));
    EXPECT_EQ(urlNoArquivo(), servidor.url(""));
    EXPECT_EQ(tokenNoArquivo(), "tok-ção");

    std::ifstream arquivo(agente::caminhoConfigPosto());
    const std::string bruto((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bruto.find("tok-"), std::string::npos);
}

// The option's value is validated as given: blanks around it make an address the rules reject.
TEST_F(Configurar, OpcaoComBrancosNaoEAparada) {
    const std::string comBrancos = " " + servidor.url() + " ";
    const auto r = rodar({"-url", comBrancos}, "tok\n");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), hub::normalizarURL(comBrancos).error().mensagem() +
                                        " — a URL começa com ws:// ou wss:// (não http://)");
    EXPECT_EQ(saida.str(), kPerguntaToken);
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
}

TEST_F(Configurar, EnderecoHttpRecusadoSemGravar) {
    const auto r = rodar({"-url", "http://127.0.0.1:8080", "-token", "t"});
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().mensagem().find(" — a URL começa com ws:// ou wss:// (não http://)"),
              std::string::npos)
        << r.error().mensagem();
    EXPECT_EQ(saida.str(), "");
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
}

TEST_F(Configurar, FimDaEntradaSemToken) {
    const auto r = rodar({}, servidor.url());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(
        r.error().mensagem(),
        "token do posto não informado — rode \"connector-tavrino configurar\" e cole o token do posto criado "
        "em Postos de biometria no Tavrino (ou defina BIOMETRIA_POSTO_TOKEN)");
    EXPECT_EQ(saida.str(), kPerguntaURL + kPerguntaToken);
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
}

TEST_F(Configurar, ServidorForaDoArSalvaMesmoAssim) {
    std::string fechada;
    {
        ServidorWS s([](SessaoServidor&) {});
        fechada = s.url();
    }
    ASSERT_TRUE(rodar({"-url", fechada, "-token", "t"}).has_value());
    EXPECT_EQ(saida.str(),
              "Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto()) +
                  "\n[FALHA] Conexão com o servidor de biometria\n        não conectou em " + fechada +
                  "\n        Como resolver: o servidor em " + fechada +
                  " não respondeu (porta fechada): confira a URL e a porta; o servidor de biometria "
                  "pode estar fora do ar\n\n1 problema(s) encontrado(s). Resolva na ordem acima e rode "
                  "o diagnóstico de novo.\n");
    EXPECT_EQ(urlNoArquivo(), fechada);
}

TEST_F(Configurar, FalhaAoSalvar) {
    // The data folder cannot be made where a file already stands.
    std::ofstream(pasta.caminho() / "ConnectorTavrino") << "um arquivo";
    const auto r = rodar({"-url", servidor.url(), "-token", "t"});
    ASSERT_FALSE(r.has_value());
    const std::string inicio = "salvar " + plataforma::textoCaminho(agente::caminhoConfigPosto()) + ": ";
    EXPECT_EQ(r.error().mensagem().substr(0, inicio.size()), inicio) << r.error().mensagem();
    EXPECT_TRUE(r.error().mensagem().ends_with(" (rode como Administrador)")) << r.error().mensagem();
    EXPECT_EQ(saida.str(), "");
}

TEST_F(Configurar, OpcaoSemValor) {
    const auto r = rodar({"-token"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "flag needs an argument: -token");
    EXPECT_EQ(erros.str(),
              "flag needs an argument: -token\nUsage of configurar:\n  -proxy string\n    \tproxy da rede: "
              "http://host:porta ou http://usuario@host:porta (a senha é perguntada); \"\" remove\n  -token "
              "string\n    \ttoken do posto (prefira "
              "digitar quando perguntado)\n  -url string\n    \tws://host:porta ou wss://host[/caminho]\n");
}

// -proxy alone changes the station's proxy only and checks the server through it; "" removes it. A user
// given without a password has it asked for, and the password is stored sealed, never printed.
TEST_F(Configurar, SoOProxy) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), servidor.url(), "tok-1").has_value());
    std::string semNinguem;
    {
        ServidorWS s([](SessaoServidor&) {});
        semNinguem = "http://" + s.url("").substr(5);
    }
    const std::string comUsuario = "http://ana@" + semNinguem.substr(7);
    ASSERT_TRUE(rodar({"-proxy", comUsuario}, "s@nha 1\n").has_value());
    const auto lido = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->url, servidor.url());
    EXPECT_EQ(lido->token, "tok-1");
    EXPECT_EQ(lido->proxy, "http://ana:s%40nha%201@" + semNinguem.substr(7));
    const std::string mostrado = "http://***@" + semNinguem.substr(7);
    EXPECT_EQ(
        saida.str(),
        "Senha do proxy: Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto()) +
            "\n[FALHA] Conexão com o servidor de biometria\n        não conectou em " + servidor.url() +
            "; proxy: " + mostrado + " (configuração do posto)\n        Como resolver: o proxy " + mostrado +
            " não respondeu: confira o endereço e a porta do proxy e se ele está no ar (proxy definido em: "
            "configuração do posto)\n\n1 problema(s) encontrado(s). Resolva na ordem acima e rode o "
            "diagnóstico de novo.\n");

    saida.str("");
    ASSERT_TRUE(rodar({"-proxy", ""}, "não deve ser lido\n").has_value());
    EXPECT_EQ(saida.str(), relatorioPassou(servidor.url()));
    EXPECT_EQ(agente::lerConfigPosto(agente::caminhoConfigPosto())->proxy, "");
    EXPECT_EQ(tokenNoArquivo(), "tok-1");
}

TEST_F(Configurar, ProxyInvalidoRecusadoSemGravar) {
    const auto r = rodar({"-url", servidor.url(), "-token", "t", "-proxy", "https://ana:segredo@p:3128"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(),
              "endereço do proxy \"https://***@p:3128\" inválido: use http://host:porta ou "
              "http://usuario:senha@host:porta");
    EXPECT_EQ(saida.str(), "");
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
}

TEST_F(Configurar, ProxyComEnderecoEToken) {
    ASSERT_TRUE(
        rodar({"-url", servidor.url(), "-token", "t", "-proxy", "http://u:p@127.0.0.1:1"}).has_value());
    const auto lido = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->proxy, "http://u:p@127.0.0.1:1");
    EXPECT_EQ(lido->token, "t");
    EXPECT_NE(saida.str().find("; proxy: http://***@127.0.0.1:1 (configuração do posto)"), std::string::npos)
        << saida.str();
    saida.str("");
    ASSERT_TRUE(rodar({"-url", servidor.url(), "-token", "t2"}).has_value());
    EXPECT_EQ(agente::lerConfigPosto(agente::caminhoConfigPosto())->proxy, "http://u:p@127.0.0.1:1");
}

// The installer's address alone: no prompt, configurar's rules and message, the stored token kept only
// while the address stays the same.
struct CasoGravarServidor {
    const char* nome;
    std::string urlAntes;  // empty: no station file before
    std::string urlDada;
    bool aceita;
    std::string urlDepois;
    std::string tokenDepois;
};

class GravarServidor : public ::testing::TestWithParam<CasoGravarServidor> {
  protected:
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
};

TEST_P(GravarServidor, GravaSoOEnderecoValido) {
    const CasoGravarServidor& c = GetParam();
    if (!c.urlAntes.empty()) {
        ASSERT_TRUE(
            agente::salvarConfigPosto(agente::caminhoConfigPosto(), c.urlAntes, "tok-antigo").has_value());
    }
    const auto r = agente::gravarServidor(c.urlDada);
    ASSERT_EQ(r.has_value(), c.aceita);
    if (!c.aceita) {
        EXPECT_EQ(r.error().mensagem(), hub::normalizarURL(c.urlDada).error().mensagem() +
                                            " — a URL começa com ws:// ou wss:// (não http://)");
    }
    const auto depois = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(depois.has_value());
    EXPECT_EQ(depois->url, c.urlDepois);
    EXPECT_EQ(depois->token, c.tokenDepois);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GravarServidor,
    ::testing::Values(
        CasoGravarServidor{"SemArquivo", "", "wss://a.exemplo/agente", true, "wss://a.exemplo/agente", ""},
        CasoGravarServidor{"MesmoEnderecoMantemToken", "wss://a.exemplo/agente", "wss://a.exemplo/agente",
                           true, "wss://a.exemplo/agente", "tok-antigo"},
        CasoGravarServidor{"OutroEnderecoDescartaToken", "wss://a.exemplo/agente", "wss://b.exemplo", true,
                           "wss://b.exemplo", ""},
        CasoGravarServidor{"FtpRecusadoNadaMuda", "wss://a.exemplo/agente", "ftp://x", false,
                           "wss://a.exemplo/agente", "tok-antigo"},
        CasoGravarServidor{"FtpSemArquivoNaoCria", "", "ftp://x", false, "", ""}),
    [](const ::testing::TestParamInfo<CasoGravarServidor>& i) { return std::string(i.param.nome); });
