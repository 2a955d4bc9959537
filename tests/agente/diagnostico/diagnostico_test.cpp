// The diagnosticar command over checks of the test's own: order, conditions and the whole output.
#include "agente/diagnostico/diagnostico.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "plataforma/arquivos.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using agente::Verificacao;

namespace {

const std::string kCabecalho = "Diagnóstico do ConnectorTavrino (1.1.0+d9120fc)\n\n";
const std::string kTudoCerto = "\nTudo certo: o leitor está pronto para uso.\n";
const std::string kPedido = "\n>>> Encoste um dedo no leitor para a leitura de teste...\n";

// Checks that answer from a table and record which ran, with what.
struct Roteiro {
    // Drives two answers at once: the elevado query, which leaves no record, and the "admin"
    // check, which does. A test turns it off to play an ordinary user.
    bool elevado = true;
    bool usbOK = true;
    std::vector<std::string> chamadas;

    // The checks hold a pointer to this object, so they must not outlive it. Each records its name
    // before answering, and the order of chamadas is therefore the order in which the command ran
    // them.
    agente::ChecagensDiagnostico checagens() {
        // The name is copied into the inner function, since the parameter is gone by the time the
        // check runs. Detail and solution are built from the name so that the output shows which
        // check each line came from.
        auto simples = [this](std::string nome, bool ok, bool aviso = false) {
            return [this, nome, ok, aviso] {
                chamadas.push_back(nome);
                return Verificacao{nome, ok, aviso, "detalhe de " + nome, "solução de " + nome};
            };
        };
        agente::ChecagensDiagnostico c;
        c.elevado = [this] { return elevado; };
        c.administrador = [this] {
            chamadas.push_back("admin");
            return Verificacao{"admin", elevado, false, "detalhe de admin", "solução de admin"};
        };
        c.servicoBiometria = simples("servico", true);
        // The warning flag is set even when the check passes. With usbOK true this prints as
        // [AVISO] and does not fail the diagnosis; with usbOK false it counts as a failure and
        // holds back the test reading.
        c.leitorUSB = [this] {
            chamadas.push_back("usb");
            return Verificacao{"usb", usbOK, true, "detalhe de usb", "solução de usb"};
        };
        c.wbf = simples("wbf", true);
        c.imagemPura = simples("imagem", true);
        // Records the address and token it was given, which is how the tests see the outcome of
        // option against environment. An empty token makes it fail.
        c.configuracao = [this](const std::string& url, const std::string& token) {
            chamadas.push_back("config " + url + " " + token);
            return Verificacao{"config", !token.empty(), false, "url " + url, "configure"};
        };
        c.conexao = [this](const std::string& url) {
            chamadas.push_back("conexao " + url);
            return Verificacao{"conexao", true, false, "respondeu " + url, ""};
        };
        c.leituraTeste = simples("leitura", true);
        return c;
    }
};

// The station's data in a temporary folder, with a token in the environment.
class Diagnosticar : public ::testing::Test {
  protected:
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    // The address is just text here: the connection check is one of the table's own, so nothing is
    // contacted.
    apoio::AmbienteTemporario url{"BIOMETRIA_SERVIDOR_URL", "ws://127.0.0.1:9/agente"};
    apoio::AmbienteTemporario token{"BIOMETRIA_POSTO_TOKEN", "segredo"};
    Roteiro roteiro;
    std::ostringstream saida, erros;

    // Both streams and the list of calls build up over the life of the fixture, so a test that
    // compares them whole should run the command once.
    nucleo::Status rodar(const std::vector<std::string>& args) {
        return agente::comandoDiagnosticar(args, saida, erros, roteiro.checagens());
    }
};

// Expected text for a check that passed or warned. Neither shows the solution, which appears under
// failures alone.
std::string linhas(const std::string& nome, const char* rotulo = "[ OK  ]") {
    return std::string(rotulo) + " " + nome + "\n        detalhe de " + nome + "\n";
}

}  // namespace

TEST_F(Diagnosticar, TudoCertoComAvisoSemLeitura) {
    ASSERT_TRUE(rodar({"-leitura=false"}).has_value()) << saida.str();
    // The whole output is compared, so a change in spacing or order shows up here. The warning
    // from "usb" still leaves the closing line at "Tudo certo" and the result a success.
    EXPECT_EQ(saida.str(), kCabecalho + "\n" + linhas("admin") + linhas("servico") +
                               linhas("usb", "[AVISO]") + linhas("wbf") + linhas("imagem") +
                               "[ OK  ] config\n        url ws://127.0.0.1:9/agente\n"
                               "[ OK  ] conexao\n        respondeu ws://127.0.0.1:9/agente\n" +
                               kTudoCerto);
    EXPECT_EQ(roteiro.chamadas, (std::vector<std::string>{"admin", "servico", "usb", "wbf", "imagem",
                                                          "config ws://127.0.0.1:9/agente segredo",
                                                          "conexao ws://127.0.0.1:9/agente"}));
    EXPECT_EQ(erros.str(), "");
}

TEST_F(Diagnosticar, LeituraDeTesteDepoisDasOutrasComOPedido) {
    ASSERT_TRUE(rodar({"-leitura", "-url", " ws://outro:8080 "}).has_value());
    EXPECT_EQ(roteiro.chamadas.back(), "leitura");
    // Index 5 follows admin, servico, usb, wbf and imagem. The spaces around the address given in
    // the option are gone by the time the check receives it.
    EXPECT_EQ(roteiro.chamadas[5], "config ws://outro:8080 segredo") << "a opção vence o ambiente, aparada";
    const std::string s = saida.str();
    // The request for the finger comes right after the heading, ahead of the results, although the
    // reading is the last check to run. The extra character in the length is the blank line that
    // opens the results.
    EXPECT_EQ(s.substr(0, kCabecalho.size() + kPedido.size() + 1), kCabecalho + kPedido + "\n");
    EXPECT_NE(s.find(linhas("imagem") + "[ OK  ] config"), std::string::npos);
    EXPECT_NE(s.find("[ OK  ] conexao\n        respondeu ws://outro:8080\n" + linhas("leitura") + kTudoCerto),
              std::string::npos);
}

// The raw image and the reading are skipped when not elevated, even with the reading asked for,
// while the remaining checks go on. Skipped checks are not counted: the summary speaks of one
// problem, the failed "admin". The option is also accepted with two dashes.
TEST_F(Diagnosticar, SemAdministradorNaoHaImagemPuraNemLeitura) {
    roteiro.elevado = false;
    const auto r = rodar({"--leitura"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "diagnóstico encontrou problemas");
    EXPECT_EQ(roteiro.chamadas, (std::vector<std::string>{"admin", "servico", "usb", "wbf",
                                                          "config ws://127.0.0.1:9/agente segredo",
                                                          "conexao ws://127.0.0.1:9/agente"}));
    EXPECT_EQ(saida.str().find(">>>"), std::string::npos);
    EXPECT_NE(saida.str().find(
                  "[FALHA] admin\n        detalhe de admin\n        Como resolver: solução de admin\n"),
              std::string::npos);
    EXPECT_NE(saida.str().find(
                  "\n1 problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n"),
              std::string::npos);
}

TEST_F(Diagnosticar, LeitorUSBFalhandoNaoPedeODedo) {
    roteiro.usbOK = false;
    ASSERT_FALSE(rodar({"-leitura"}).has_value());
    // A failed reader check leaves the reading out altogether, so nobody is asked to touch a
    // reader that would not answer.
    EXPECT_EQ(std::count(roteiro.chamadas.begin(), roteiro.chamadas.end(), "leitura"), 0);
    EXPECT_EQ(saida.str().find(">>>"), std::string::npos);
}

TEST_F(Diagnosticar, ArquivoDoPostoIlegivelViraAFalhaDaConfiguracao) {
    // With no token in the environment, the station file is the remaining place for one, and that
    // file cannot be parsed.
    apoio::AmbienteTemporario semToken{"BIOMETRIA_POSTO_TOKEN", std::nullopt};
    std::filesystem::create_directories(agente::caminhoConfigPosto().parent_path());
    std::ofstream(agente::caminhoConfigPosto()) << "{não é json";
    const auto r = rodar({});
    ASSERT_FALSE(r.has_value());
    // The expected text comes from the same reading function the command relies on, so the test
    // follows the message if its wording changes.
    const std::string erroArquivo = agente::lerConfigPosto(agente::caminhoConfigPosto()).error().mensagem();
    // The table's own check would have said "url ..." and "configure". Finding the file's error
    // and the advice to run configurar shows that the command builds this failure itself.
    EXPECT_NE(saida.str().find("[FALHA] config\n        " + erroArquivo +
                               "\n        Como resolver: rode \"connector-tavrino configurar\"\n"),
              std::string::npos)
        << saida.str();
    EXPECT_EQ(roteiro.chamadas.back(), "conexao ws://127.0.0.1:9/agente")
        << "a URL do ambiente ainda é testada";
}

TEST_F(Diagnosticar, OpcaoDesconhecida) {
    const auto r = rodar({"-x"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "flag provided but not defined: -x");
    EXPECT_EQ(saida.str(), "");
    // The error opens the error stream and the usage text follows it, with tabs and line breaks
    // compared exactly. Standard output stays empty and no check runs.
    EXPECT_EQ(
        erros.str(),
        "flag provided but not defined: -x\nUsage of diagnosticar:\n  -leitura\n    \tpede o dedo e faz uma "
        "leitura de teste\n  -pacote string\n    \tgrava também um pacote de suporte (.zip) neste arquivo, "
        "para "
        "enviar ao suporte\n  -url string\n    \tURL do servidor (padrão: configuração salva)\n");
    EXPECT_TRUE(roteiro.chamadas.empty());
}

// A bundle aimed at a device or a pipe is refused as a wrong option is: before any check runs, and what
// is there stays.
TEST_F(Diagnosticar, PacoteNumDispositivoRecusadoAntesDasVerificacoes) {
#ifdef _WIN32
    const std::string destino = "NUL";
#else
    // A named pipe stands in for the device on this side. Opening one for writing can block until
    // a reader appears, so refusing it up front also keeps the command from hanging.
    const std::string destino = (pasta.caminho() / "cano").string();
    ASSERT_EQ(mkfifo(destino.c_str(), 0600), 0);
#endif
    const auto r = rodar({"-pacote", destino});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(),
              destino +
                  " não é um arquivo comum (é um dispositivo, um pipe, um soquete ou um link) e não recebe o "
                  "pacote de suporte: indique um arquivo novo ou um arquivo comum, como suporte.zip na sua "
                  "pasta pessoal, e rode de novo");
    EXPECT_EQ(saida.str(), "");
    EXPECT_TRUE(roteiro.chamadas.empty());
    // The pipe or device must still be there, not replaced by a regular file. If the lookup fails,
    // "nada" takes its place and the comparison fails as well.
    EXPECT_EQ(plataforma::ocupanteDe(destino).value_or(plataforma::Ocupante::nada),
              plataforma::Ocupante::outro);
}
