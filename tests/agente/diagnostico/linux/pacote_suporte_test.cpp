// diagnosticar -pacote: the support bundle read back by Python's zipfile and unzip, its files, no token
// in any form, the end of a large log; and a destination that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "../../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/config/registro.hpp"
#include "agente/diagnostico/diagnostico.hpp"
#include "agente/diagnostico/pacote_suporte.hpp"
#include "agente/diagnostico/segredos_pacote.hpp"
#include "plataforma/arquivos.hpp"

namespace fs = std::filesystem;
using agente::Verificacao;

namespace {

// Planted in three places, the saved configuration, the log and the service state, so that a leak
// from one of them can be detected. Its length also enters the size arithmetic on the log below.
const std::string kTokenDoPosto = "tok-secreto-123";

// Checks that pass but one, the service's state and the readers given by the test.
agente::ChecagensDiagnostico checagensDoPacote() {
    // Both lambdas capture by value because the returned one is kept in the struct and runs after
    // this call has ended; a reference to nome would dangle.
    const auto passa = [](std::string nome) {
        return [nome] { return agente::passou(nome, "detalhe " + nome); };
    };
    agente::ChecagensDiagnostico c;
    c.elevado = [] { return true; };
    c.administrador = passa("admin");
    c.servicoBiometria = passa("servico");
    c.leitorUSB = passa("usb");
    c.wbf = passa("wbf");
    c.imagemPura = passa("imagem");
    // Echoes the URL it receives, so the report shows which address the command passed on.
    c.configuracao = [](const std::string& url, const std::string&) { return agente::passou("config", url); };
    // The one failing check. It makes the command return an error even when the bundle was
    // written, and gives the reports a [FALHA] entry to look for.
    c.conexao = [](const std::string& url) {
        return agente::falhou("conexao", "não conectou em " + url, "confira a URL");
    };
    c.leituraTeste = passa("leitura");
    c.leitores = [] { return "#1 leitor de teste\n"; };
    // A state that repeats the token shows that no copy of it gets into the bundle.
    c.estadoDoServico = [] {
        return agente::Estado{.Situacao = agente::SituacaoPosto::online,
                              .Detalhe = "token " + kTokenDoPosto,
                              .Versao = "1.1.0"};
    };
    return c;
}

// Each test gets its own folder, saved configuration and oversized log before the command runs.
// The streams keep what the command printed, so a test can compare the console output with the
// files inside the bundle.
class PacoteSuporte : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v unzip >/dev/null && command -v python3 >/dev/null") != 0)
            GTEST_SKIP() << "unzip ou python3 ausente: rode scripts/instalar-dependencias.sh";
        // Goes through the real save function, so the file on disk holds the token in its
        // encrypted form, which the test later extracts and searches for.
        ASSERT_TRUE(
            agente::salvarConfigPosto(agente::caminhoConfigPosto(), "ws://127.0.0.1:9/agente", kTokenDoPosto)
                .has_value());
        // Numbered lines past the bundle's limit, one of them holding the token.
        std::ofstream log(agente::caminhoLog(), std::ios::binary);
        // Counts bytes, not lines: it goes on until the log is at least 100000 bytes over the
        // limit, which guarantees that the beginning has to be cut off.
        for (int i = 0; logTamanho < agente::limiteLogNoPacote + 100000; ++i) {
            const std::string linha = "2026/12/17 13:05:43 linha " + std::to_string(i) +
                                      (i % 1000 == 999 ? " token " + kTokenDoPosto : std::string()) + "\n";
            log << linha;
            logTamanho += linha.size();
        }
    }

    // The checks are injected, so the result does not depend on the machine's readers or service.
    // Output is appended to the fixture's streams, so a second call in one test would mix with the
    // first.
    nucleo::Status rodar(const fs::path& destino) {
        return agente::comandoDiagnosticar({"-pacote", plataforma::textoCaminho(destino)}, saida, erros,
                                           checagensDoPacote());
    }

    // The bundle's files, as Python's zipfile extracts them.
    std::map<std::string, std::string> extrair(const fs::path& zip) {
        const fs::path destino = pasta.caminho() / "extraido";
        // testzip returns None when the stored checksums match; otherwise the assert makes python3
        // exit with a non-zero status and the expectation below fails. The paths sit between
        // single quotes for the shell, so they must not contain one.
        const std::string comando =
            "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
            "assert z.testzip() is None; z.extractall(sys.argv[2])' '" +
            zip.string() + "' '" + destino.string() + "'";
        EXPECT_EQ(std::system(comando.c_str()), 0);
        std::map<std::string, std::string> arquivos;
        for (const auto& e : fs::directory_iterator(destino))
            arquivos[e.path().filename().string()] = apoio::lerTexto(e.path());
        return arquivos;
    }

    // Declared first because programData takes its path from it. Members are destroyed in reverse
    // order, so the variable's guard goes away before the folder does.
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    apoio::AmbienteTemporario semUrl{"BIOMETRIA_SERVIDOR_URL", std::nullopt};
    apoio::AmbienteTemporario semToken{"BIOMETRIA_POSTO_TOKEN", std::nullopt};
    std::uintmax_t logTamanho = 0;
    std::ostringstream saida, erros;
};

TEST_F(PacoteSuporte, TrazORelatorioOEstadoOsLeitoresOArquivoEOFimDoLogSemOToken) {
    const fs::path zip = pasta.caminho() / "suporte.zip";
    const auto r = rodar(zip);
    // An error is expected although the bundle is written: the simulated connection check fails,
    // and that still decides the command's result.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "diagnóstico encontrou problemas") << "o pacote sai também com problemas";
    EXPECT_TRUE(saida.str().ends_with("\nPacote de suporte salvo em " + zip.string() +
                                      " (sem imagens, digitais nem token): envie este arquivo ao suporte.\n"))
        << saida.str();
    EXPECT_EQ(std::system(("unzip -tq '" + zip.string() + "' >/dev/null").c_str()), 0);

    const std::string bruto = apoio::lerTexto(zip);
    const std::string arquivoPosto = apoio::lerTexto(agente::caminhoConfigPosto());
    const auto cifrado = arquivoPosto.find("\"token_cifrado\": \"");
    ASSERT_NE(cifrado, std::string::npos);
    // 18 is the length of the text searched for, "token_cifrado": " with its quotes, colon and
    // space, so the value starts at cifrado + 18 and runs up to the next quote. The ASSERT before
    // it matters, since npos + 18 would wrap around.
    const std::string tokenCifrado =
        arquivoPosto.substr(cifrado + 18, arquivoPosto.find('"', cifrado + 18) - cifrado - 18);
    // An empty string is found at position 0 of anything, so without this stop the search below
    // would report a leak that has nothing to do with the bundle.
    ASSERT_FALSE(tokenCifrado.empty());
    EXPECT_EQ(bruto.find(kTokenDoPosto), std::string::npos) << "o token em claro";
    EXPECT_EQ(bruto.find(tokenCifrado), std::string::npos) << "o token cifrado";

    const auto arquivos = extrair(zip);
    std::set<std::string> nomes;
    for (const auto& [nome, conteudo] : arquivos)
        nomes.insert(nome);
    // Compares the whole set, so a file added to the bundle fails here until someone lists it and
    // considers whether it may carry the token.
    EXPECT_EQ(nomes, (std::set<std::string>{"conector.log", "diagnostico.json", "diagnostico.txt",
                                            "estado.json", "leitores.txt", "posto.json", "versoes.txt"}));
    EXPECT_TRUE(saida.str().starts_with(arquivos.at("diagnostico.txt"))) << "o mesmo relatório do console";
    EXPECT_NE(arquivos.at("diagnostico.txt").find("[FALHA] conexao\n"), std::string::npos);
    EXPECT_NE(arquivos.at("diagnostico.json").find("{\"Nome\":\"conexao\",\"OK\":false"), std::string::npos);
    // The expected text comes from a fresh copy of the same state, masked by the same function.
    // The next check pins the literal "token ***", so the pair does not rest on semSegredos alone.
    EXPECT_EQ(
        arquivos.at("estado.json"),
        agente::semSegredos(agente::jsonEstado(checagensDoPacote().estadoDoServico()), {kTokenDoPosto}) +
            "\n");
    EXPECT_NE(arquivos.at("estado.json").find("\"detalhe\":\"token ***\""), std::string::npos);
    EXPECT_EQ(arquivos.at("leitores.txt"), "#1 leitor de teste\n");
    EXPECT_EQ(arquivos.at("posto.json"),
              "{\n  \"url\": \"ws://127.0.0.1:9/agente\",\n  \"token_cifrado\": \"***\"\n}\n");
    for (const char* linha :
         {"Vestrio: 1.1.0", "\nSistema: ", "\nBiometria: libfprint ", "\nPacote feito em: ",
          "\nArquivo do posto: ", "(incluído com o token trocado por ***)", "\nRegistro: "})
        EXPECT_NE(arquivos.at("versoes.txt").find(linha), std::string::npos) << linha << "\n"
                                                                             << arquivos.at("versoes.txt");

    // The end of the log: whole lines, at most the limit, ending where the log ends.
    const std::string log = agente::semSegredos(apoio::lerTexto(agente::caminhoLog()), {kTokenDoPosto});
    const std::string& fim = arquivos.at("conector.log");
    std::size_t mascaras = 0;
    // Steps by 3, the length of the mask, so no mask is counted twice.
    for (auto p = fim.find("***"); p != std::string::npos; p = fim.find("***", p + 3))
        ++mascaras;
    // At least one token line has to fall inside the kept part; otherwise the masking of the log
    // would go untested.
    EXPECT_GT(mascaras, 0u);
    // The limit applies to the log as it is on disk, before masking. The token has 15 characters
    // and the mask 3, so each mask gives back 12 bytes: 5 masks would add 60 to the size of the
    // bundled text.
    const std::size_t tamanhoNoDisco = fim.size() + mascaras * (kTokenDoPosto.size() - 3);
    EXPECT_LE(tamanhoNoDisco, agente::limiteLogNoPacote);
    // Starting on a whole line may drop part of one line. The longest line here is under 60 bytes
    // even with a token and a ten-digit number, so a gap of 100 or more means that too much was
    // cut.
    EXPECT_GT(tamanhoNoDisco, agente::limiteLogNoPacote - 100);
    EXPECT_TRUE(log.ends_with(fim));
    // The log is far larger than the kept part, so the index cannot go below zero. A newline just
    // before the kept part proves that the cut fell between two lines.
    EXPECT_EQ(log[log.size() - fim.size() - 1], '\n') << "começa numa linha inteira";
}

struct CasoDestinoRuim {
    const char* nome;
    std::string destino;  // inside the test's folder "saida"
};

// Takes WithParamInterface and not TestWithParam, because PacoteSuporte already derives from Test
// and a second Test base would be ambiguous. The inherited SetUp runs for each case too.
class PacoteEmDestinoRuim : public PacoteSuporte, public ::testing::WithParamInterface<CasoDestinoRuim> {};

TEST_P(PacoteEmDestinoRuim, ErroClaroENadaGravado) {
    const fs::path saidas = pasta.caminho() / "saida";
    fs::create_directories(saidas / "ja-e-pasta");
    // The temporary stream is closed at the end of this statement, so the file exists with its
    // content before the command runs.
    std::ofstream(saidas / "um-arquivo") << "x";
    const fs::path destino = saidas / GetParam().destino;
    const auto r = rodar(destino);
    ASSERT_FALSE(r.has_value());
    // The connection check fails here as well, but the expected message is the one about writing:
    // a bundle that could not be saved takes precedence over the problems the diagnosis found.
    const std::string inicio = "não foi possível gravar o pacote de suporte em " + destino.string() + ": ";
    EXPECT_TRUE(r.error().mensagem().starts_with(inicio)) << r.error().mensagem();
    EXPECT_TRUE(r.error().mensagem().ends_with(
        " — escolha uma pasta em que você possa gravar (a sua pasta pessoal, por exemplo) e rode de novo"))
        << r.error().mensagem();
    EXPECT_EQ(saida.str().find("Pacote de suporte salvo"), std::string::npos);
    // Walks the tree recursively, so it would also notice a "nao/existe" folder created on the way
    // or a temporary left inside "ja-e-pasta".
    std::set<std::string> restou;
    for (const auto& e : fs::recursive_directory_iterator(saidas))
        restou.insert(fs::relative(e.path(), saidas).string());
    EXPECT_EQ(restou, (std::set<std::string>{"ja-e-pasta", "um-arquivo"}))
        << "nem o pacote nem um temporário";
}

INSTANTIATE_TEST_SUITE_P(Casos, PacoteEmDestinoRuim,
                         ::testing::Values(CasoDestinoRuim{"PastaInexistente", "nao/existe/suporte.zip"},
                                           CasoDestinoRuim{"DestinoEUmaPasta", "ja-e-pasta"},
                                           CasoDestinoRuim{"DentroDeUmArquivo", "um-arquivo/suporte.zip"}),
                         [](const ::testing::TestParamInfo<CasoDestinoRuim>& i) {
                             // Becomes part of the test's name, so each nome has to be unique and
                             // made of letters and digits, without spaces or hyphens.
                             return std::string(i.param.nome);
                         });

}  // namespace
