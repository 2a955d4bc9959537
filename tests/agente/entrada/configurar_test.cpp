// The configurar command in the process: prompts, validation, the saved file and the connection report.
#include "agente/entrada/configurar.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "../../plataforma/winbio/wbf_falso.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/entrada/escolher_leitor.hpp"
#include "hub/url.hpp"
#include "plataforma/arquivos.hpp"
#include "servidor_ws.hpp"
#include "textos_esperados.hpp"

using teste::ServidorWS;
using teste::SessaoServidor;

namespace {

const std::string kPerguntaURL = "Endereço do servidor (mostrado em Postos de biometria no Tavrino): ";
const std::string kPerguntaToken =
    "Token do posto (copiado ao criar o posto; deixe em branco para vincular por código): ";
const std::string kAvisado = "Serviço do conector avisado: ele passa a usar a nova configuração agora.\n";
const std::string kAvisoSemToken =
    "Sem token: o posto vai mostrar um código de vinculação no painel do Vestrio; "
    "digite-o em Postos de biometria no Tavrino.\n";
const std::string kServidorRespondeu =
    "Servidor respondeu: configuração concluída. Para conferir o leitor, rode \"connector-tavrino "
    "diagnosticar\".\n";

class Configurar : public ::testing::Test {
  protected:
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    ServidorWS servidor{[](SessaoServidor& s) { s.ler(); }};
    std::ostringstream saida, erros;

    // The service's answer to the reload request, and how many were made.
    nucleo::Status respostaDoServico;
    int avisos = 0;

    nucleo::Status rodar(const std::vector<std::string>& args, const std::string& digitado = "") {
        std::istringstream entrada(digitado);
        return agente::comandoConfigurar(args, entrada, saida, erros, false, [this] {
            ++avisos;
            return respostaDoServico;
        });
    }
    std::string urlNoArquivo() {
        const auto c = agente::lerConfigPosto(agente::caminhoConfigPosto());
        return c ? c->url : "<ilegível>";
    }
    std::string tokenNoArquivo() {
        const auto c = agente::lerConfigPosto(agente::caminhoConfigPosto());
        return c ? c->token : "<ilegível>";
    }
    std::string relatorioPassou(const std::string& url, const std::string& depoisDeSalvar = kAvisado) {
        return "Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto()) + "\n" +
               depoisDeSalvar +
               "[ OK  ] Conexão com o servidor de biometria\n        servidor respondeu em " + url +
               " (o token é conferido ao rodar \"conectar\")\n" + kServidorRespondeu;
    }
};

}  // namespace

TEST_F(Configurar, ComAsDuasOpcoesNaoPerguntaNada) {
    ASSERT_TRUE(rodar({"-url", servidor.url(), "-token", "tok-123"}, "não deve ser lido\n").has_value());
    EXPECT_EQ(saida.str(), relatorioPassou(servidor.url()));
    EXPECT_EQ(urlNoArquivo(), servidor.url());
    EXPECT_EQ(tokenNoArquivo(), "tok-123");
    EXPECT_EQ(avisos, 1);
}

// The address alone: nothing asked, the station pairs by code, a token stored before is dropped.
TEST_F(Configurar, SoOEnderecoVinculaPorCodigo) {
    ASSERT_TRUE(
        agente::salvarConfigPosto(agente::caminhoConfigPosto(), "ws://antigo:1", "tok-velho").has_value());
    ASSERT_TRUE(rodar({"-url", servidor.url()}, "não deve ser lido\n").has_value()) << saida.str();
    EXPECT_EQ(saida.str(), relatorioPassou(servidor.url(), kAvisoSemToken + kAvisado));
    EXPECT_EQ(urlNoArquivo(), servidor.url());
    EXPECT_EQ(tokenNoArquivo(), "");
    EXPECT_EQ(avisos, 1);
}

TEST_F(Configurar, TokenEmBrancoNaPerguntaVinculaPorCodigo) {
    ASSERT_TRUE(rodar({}, servidor.url() + "\n\n").has_value()) << saida.str();
    EXPECT_EQ(saida.str(),
              kPerguntaURL + kPerguntaToken + relatorioPassou(servidor.url(), kAvisoSemToken + kAvisado));
    EXPECT_EQ(tokenNoArquivo(), "");
}

// A service that is not running (or does not answer) is said so; the file is saved all the same.
TEST_F(Configurar, ServicoQueNaoRespondeEDito) {
    respostaDoServico = nucleo::falha(nucleo::Erro("serviço parado"));
    ASSERT_TRUE(rodar({"-url", servidor.url(), "-token", "t"}).has_value());
    EXPECT_EQ(saida.str(), relatorioPassou(servidor.url(),
                                           "Serviço do conector não avisado (serviço parado): a nova "
                                           "configuração vale quando ele iniciar.\n"));
    EXPECT_EQ(tokenNoArquivo(), "t");
}

// A missing or wrong address is refused before any prompt for the token, and nothing is written.
struct CasoEnderecoRecusado {
    const char* nome;
    std::vector<std::string> args;
    std::string digitado;
    std::string perguntas;  // what was asked before the refusal
    std::string erro;       // empty: the address rules' message for kEnderecoHttp with their advice
};

const std::string kEnderecoHttp = "http://127.0.0.1:8080";

class EnderecoRecusado : public Configurar, public ::testing::WithParamInterface<CasoEnderecoRecusado> {};

TEST_P(EnderecoRecusado, AntesDePerguntarOToken) {
    const CasoEnderecoRecusado& c = GetParam();
    const auto r = rodar(c.args, c.digitado);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), c.erro.empty() ? hub::normalizarURL(kEnderecoHttp).error().mensagem() +
                                                         " — a URL começa com ws:// ou wss:// (não http://)"
                                                   : c.erro);
    EXPECT_EQ(saida.str(), c.perguntas);
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
    EXPECT_EQ(avisos, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EnderecoRecusado,
    ::testing::Values(
        CasoEnderecoRecusado{
            "VazioNaPergunta",
            {},
            "\ntok\n",
            kPerguntaURL,
            "URL do servidor de biometria não informada — rode \"connector-tavrino "
            "configurar\" com o endereço mostrado em Postos de biometria no Tavrino (ou defina "
            "BIOMETRIA_SERVIDOR_URL)"},
        CasoEnderecoRecusado{
            "FimDaEntrada",
            {},
            "",
            kPerguntaURL,
            "URL do servidor de biometria não informada — rode \"connector-tavrino "
            "configurar\" com o endereço mostrado em Postos de biometria no Tavrino (ou defina "
            "BIOMETRIA_SERVIDOR_URL)"},
        CasoEnderecoRecusado{"HttpNaPergunta", {}, "http://127.0.0.1:8080\ntok\n", kPerguntaURL, ""},
        CasoEnderecoRecusado{"HttpNaOpcao", {"-url", "http://127.0.0.1:8080"}, "tok\n", "", ""},
        CasoEnderecoRecusado{
            "SoBrancosNaOpcao",
            {"-url", "   "},
            "tok\n",
            "",
            "URL do servidor de biometria não informada — rode \"connector-tavrino "
            "configurar\" com o endereço mostrado em Postos de biometria no Tavrino (ou defina "
            "BIOMETRIA_SERVIDOR_URL)"}),
    [](const ::testing::TestParamInfo<CasoEnderecoRecusado>& i) { return std::string(i.param.nome); });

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
    EXPECT_EQ(saida.str(), "");
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
}

TEST_F(Configurar, ServidorForaDoArSalvaEFalha) {
    std::string fechada;
    {
        ServidorWS s([](SessaoServidor&) {});
        fechada = s.url();
    }
    const auto r = rodar({"-url", fechada, "-token", "t"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(),
              "o servidor não respondeu; a configuração foi salva: confira o endereço e a rede e rode "
              "\"connector-tavrino configurar\" de novo");
    EXPECT_EQ(saida.str(),
              "Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto()) + "\n" +
                  kAvisado + "[FALHA] Conexão com o servidor de biometria\n        não conectou em " +
                  fechada + "\n        Como resolver: o servidor em " + fechada +
                  " não respondeu (porta fechada): confira a URL e a porta; o servidor de biometria "
                  "pode estar fora do ar\n");
    EXPECT_EQ(urlNoArquivo(), fechada);
    EXPECT_EQ(avisos, 1);
}

TEST_F(Configurar, FalhaAoSalvar) {
    // The data folder cannot be made where a file already stands.
    std::ofstream(pasta.caminho() / "ConnectorTavrino") << "um arquivo";
    const auto r = rodar({"-url", servidor.url(), "-token", "t"});
    ASSERT_FALSE(r.has_value());
    const std::string inicio = "salvar " + plataforma::textoCaminho(agente::caminhoConfigPosto()) + ": ";
    EXPECT_EQ(r.error().mensagem().substr(0, inicio.size()), inicio) << r.error().mensagem();
    EXPECT_TRUE(r.error().mensagem().ends_with(esperado::kRodeComo)) << r.error().mensagem();
    EXPECT_EQ(saida.str(), "");
}

TEST_F(Configurar, OpcaoSemValor) {
    const auto r = rodar({"-token"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "flag needs an argument: -token");
    EXPECT_EQ(
        erros.str(),
        "flag needs an argument: -token\nUsage of configurar:\n  -leitor string\n    \tnúmero do leitor em "
        "\"connector-tavrino leitores\" do qual o posto lê (0: qualquer um)\n  -proxy string\n    \tproxy da "
        "rede: http://host:porta ou http://usuario@host:porta (a senha é perguntada); \"\" remove\n"
        "  -qualidade string\n    \tqualidade mínima (1 a 100) de cada leitura antes de enviá-la; 0 ou "
        "\"nenhuma\" remove\n  -token "
        "string\n    \ttoken do posto (prefira digitar quando perguntado)\n  -url string\n    "
        "\tws://host:porta ou wss://host[/caminho]\n");
}

// The reader by the number "leitores" shows: its identity stored, the address and token kept, nothing
// asked; a number no reader has, or no number, changes nothing.
TEST_F(Configurar, LeitorDoPosto) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), "ws://a", "tok").has_value());
    teste::Roteiro r;
    r.unidades = {teste::esquemaUnidade(7, u"USB\\B", u"", u"Fab", u"B"),
                  teste::esquemaUnidade(8, u"USB\\A", u"", u"Fab", u"A", 1, u"S1")};
    const auto& wbf = teste::wbfFalso(r);
    struct Caso {
        std::string numero;
        std::string erro;  // empty: accepted
        std::string leitorDepois;
        std::string dito;
    };
    const std::string seDesconectado = " (se ele estiver desconectado, lê de qualquer leitor).\n";
    const std::string naoENumero =
        "-leitor precisa ser o número de um leitor em \"connector-tavrino leitores\", ou 0 para qualquer "
        "leitor";
    const Caso casos[] = {
        {"2", "", "Fab B, USB\\B", "O posto vai ler só do leitor #2: Fab B, USB\\B" + seDesconectado},
        {"3", "nenhum leitor #3 conectado: rode \"connector-tavrino leitores\" e use um dos números listados",
         "Fab B, USB\\B", ""},
        {"1", "", "Fab A, série S1", "O posto vai ler só do leitor #1: Fab A, série S1" + seDesconectado},
        {"-1", naoENumero, "Fab A, série S1", ""},
        {"1x", naoENumero, "Fab A, série S1", ""},
        {"0", "", "", "O posto vai ler do primeiro leitor que receber um dedo, qualquer que seja.\n"},
    };
    for (const Caso& c : casos) {
        saida.str("");
        const auto s = agente::escolherLeitor(c.numero, saida, wbf);
        EXPECT_EQ(s ? "" : s.error().mensagem(), c.erro) << c.numero;
        const auto config = agente::lerConfigPosto(agente::caminhoConfigPosto());
        ASSERT_TRUE(config.has_value()) << config.error().mensagem();
        EXPECT_EQ(config->leitor, c.leitorDepois) << c.numero;
        EXPECT_EQ(config->url, "ws://a");
        EXPECT_EQ(config->token, "tok");
        EXPECT_EQ(saida.str(), c.dito) << c.numero;
    }

    // Through the command: the reader alone asks for nothing else.
    saida.str("");
    ASSERT_TRUE(rodar({"-leitor", "0"}).has_value());
    EXPECT_EQ(saida.str(), "O posto vai ler do primeiro leitor que receber um dedo, qualquer que seja.\n");
    EXPECT_EQ(tokenNoArquivo(), "tok");
}

// -qualidade alone stores the station's minimum grade, keeps the rest, asks nothing and tells the service;
// 0 and "nenhuma" remove it; anything else is refused and changes nothing.
TEST_F(Configurar, QualidadeMinimaDoPosto) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), "ws://a", "tok").has_value());
    struct Caso {
        std::string valor;
        std::string erro;  // empty: accepted
        std::optional<int> depois;
        std::string dito;
    };
    const std::string recusado =
        "-qualidade precisa ser um número inteiro de 1 a 100, ou 0 (ou \"nenhuma\") "
        "para enviar a primeira leitura como antes";
    const std::string aviso = "Serviço do conector avisado: ele passa a usar a nova configuração agora.\n";
    const std::string semMinima =
        "O posto vai enviar a primeira leitura, qualquer que seja a qualidade.\n" + aviso;
    const auto comMinima = [&aviso](int n) {
        return "O posto vai pedir o dedo de novo até a leitura chegar à qualidade " + std::to_string(n) +
               " (de 0 a 100), e envia a melhor se o pedido acabar antes.\n" + aviso;
    };
    const Caso casos[] = {
        {"60", "", 60, comMinima(60)},
        {"101", recusado, 60, ""},
        {"-5", recusado, 60, ""},
        {"7.5", recusado, 60, ""},
        {"boa", recusado, 60, ""},
        {"100", "", 100, comMinima(100)},
        {"0", "", std::nullopt, semMinima},
        {"1", "", 1, comMinima(1)},
        {"Nenhuma", "", std::nullopt, semMinima},
    };
    int avisosAntes = avisos;
    for (const Caso& c : casos) {
        saida.str("");
        const auto r = rodar({"-qualidade", c.valor}, "não deve ser lido\n");
        EXPECT_EQ(r ? "" : r.error().mensagem(), c.erro) << c.valor;
        const auto config = agente::lerConfigPosto(agente::caminhoConfigPosto());
        ASSERT_TRUE(config.has_value()) << config.error().mensagem();
        EXPECT_EQ(config->qualidadeMinima, c.depois) << c.valor;
        EXPECT_EQ(config->url, "ws://a");
        EXPECT_EQ(config->token, "tok");
        EXPECT_EQ(saida.str(), c.dito) << c.valor;
        EXPECT_EQ(avisos, avisosAntes + (c.erro.empty() ? 1 : 0)) << c.valor;
        avisosAntes = avisos;
    }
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
    const auto r = rodar({"-proxy", comUsuario}, "s@nha 1\n");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(),
              "o servidor não respondeu; a configuração foi salva: confira o endereço e a rede e rode "
              "\"connector-tavrino configurar\" de novo");
    EXPECT_EQ(avisos, 1);
    const auto lido = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->url, servidor.url());
    EXPECT_EQ(lido->token, "tok-1");
    EXPECT_EQ(lido->proxy, "http://ana:s%40nha%201@" + semNinguem.substr(7));
    const std::string mostrado = "http://***@" + semNinguem.substr(7);
    EXPECT_EQ(
        saida.str(),
        "Senha do proxy: Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto()) +
            "\n" + kAvisado + "[FALHA] Conexão com o servidor de biometria\n        não conectou em " +
            servidor.url() + "; proxy: " + mostrado +
            " (configuração do posto)\n        Como resolver: o proxy " + mostrado +
            " não respondeu: confira o endereço e a porta do proxy e se ele está no ar (proxy definido em: "
            "configuração do posto)\n");

    saida.str("");
    ASSERT_TRUE(rodar({"-proxy", ""}, "não deve ser lido\n").has_value());
    EXPECT_EQ(saida.str(), relatorioPassou(servidor.url()));
    EXPECT_EQ(avisos, 2);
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

// A password given as an option is already in the process list and the shell's history: refused before
// anything is asked or saved, with how to type it instead, and never repeated.
TEST_F(Configurar, SenhaDoProxyComoOpcaoRecusada) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-proxy", "http://ana:s3gr3d0@127.0.0.1:1"},
          std::vector<std::string>{"-url", servidor.url(), "-token", "t", "-proxy",
                                   "http://ana:s3gr3d0@p:3128"}}) {
        const auto r = rodar(args, "não deve ser lido\n");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(
            r.error().mensagem(),
            "a senha do proxy não vai na linha de comando, onde todos os usuários do computador a veem na "
            "lista de processos: rode \"connector-tavrino configurar -proxy http://usuario@host:porta\", só "
            "com o usuário, e digite a senha quando ela for perguntada (ela não aparece na tela)");
        EXPECT_EQ(saida.str(), "");
        EXPECT_EQ(avisos, 0);
        EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
    }
}

TEST_F(Configurar, ProxyComEnderecoEToken) {
    // Nothing listens at the proxy's port: the server does not answer through it, the file saved. The
    // password is typed at the prompt.
    ASSERT_FALSE(
        rodar({"-url", servidor.url(), "-token", "t", "-proxy", "http://u@127.0.0.1:1"}, "p\n").has_value());
    const auto lido = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->proxy, "http://u:p@127.0.0.1:1");
    EXPECT_EQ(lido->token, "t");
    EXPECT_NE(saida.str().find("; proxy: http://***@127.0.0.1:1 (configuração do posto)"), std::string::npos)
        << saida.str();
    saida.str("");
    // The stored proxy stays, and is still the way to the server.
    ASSERT_FALSE(rodar({"-url", servidor.url(), "-token", "t2"}).has_value());
    EXPECT_EQ(agente::lerConfigPosto(agente::caminhoConfigPosto())->proxy, "http://u:p@127.0.0.1:1");
    EXPECT_EQ(tokenNoArquivo(), "t2");
    EXPECT_NE(saida.str().find("; proxy: http://***@127.0.0.1:1 (configuração do posto)"), std::string::npos)
        << saida.str();
    EXPECT_EQ(avisos, 2);
}

// The reader and the proxy together: both stored, the address and the token kept, the reader's line and
// then the check through the proxy; every later save keeps both.
TEST_F(Configurar, LeitorEProxyJuntos) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), servidor.url(), "tok").has_value());
    ASSERT_TRUE(rodar({"-leitor", "0", "-proxy", ""}).has_value()) << saida.str();
    EXPECT_EQ(saida.str(), "O posto vai ler do primeiro leitor que receber um dedo, qualquer que seja.\n" +
                               relatorioPassou(servidor.url()));
    ASSERT_TRUE(agente::salvarLeitorDoPosto(agente::caminhoConfigPosto(), "Fab A, série S1").has_value());
    ASSERT_TRUE(agente::salvarProxyPosto(agente::caminhoConfigPosto(), "http://u:p@127.0.0.1:1").has_value());
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), servidor.url(), "tok-2").has_value());
    ASSERT_TRUE(agente::salvarProxyPosto(agente::caminhoConfigPosto(), "http://127.0.0.1:2").has_value());
    ASSERT_TRUE(agente::salvarLeitorDoPosto(agente::caminhoConfigPosto(), "Fab B, USB\\B").has_value());
    const auto lido = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->url, servidor.url());
    EXPECT_EQ(lido->token, "tok-2");
    EXPECT_EQ(lido->leitor, "Fab B, USB\\B");
    EXPECT_EQ(lido->proxy, "http://127.0.0.1:2");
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
