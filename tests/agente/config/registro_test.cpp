/*
 * Points ProgramData at a temporary folder and runs the real log setup and writer against it, then
 * reads the files back. Each test calls prepararLog to open the file, logs through nucleo::logar,
 * and clears the log destination before comparing rotated contents or captured output. The
 * destination is process-wide state, so the fixture's teardown clears it too, before the temporary
 * folder goes away.
 */
#include "agente/config/registro.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"

using namespace agente;

namespace {

// The data folder is a "dados" subfolder that nothing has created yet, so prepararLog has to make
// the whole path itself. The folder is declared before the variable that points into it, because
// members are built in that order.
class LogDoServico : public ::testing::Test {
  protected:
    void TearDown() override { nucleo::definirDestinoLog({}); }
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho() / "dados")};
};

}  // namespace

TEST_F(LogDoServico, PrimeiroInicioCriaPastaEArquivo) {
    EXPECT_EQ(caminhoLog(), pasta.caminho() / "dados" / "ConnectorTavrino" / "conector.log");
    prepararLog();
    ASSERT_TRUE(std::filesystem::exists(caminhoLog()));
    EXPECT_EQ(apoio::lerTexto(caminhoLog()), "");
    nucleo::logar("serviço iniciado (versão %s)", "1.1.0");
    const std::string conteudo = apoio::lerTexto(caminhoLog());
    // The timestamp changes from run to run, so the length is compared with a sample line of the
    // same fixed width and the text is checked apart from it.
    EXPECT_EQ(conteudo.size(), std::string("2006/01/02 15:04:05 serviço iniciado (versão 1.1.0)\n").size())
        << conteudo;
    EXPECT_TRUE(conteudo.ends_with(" serviço iniciado (versão 1.1.0)\n"));
}

TEST_F(LogDoServico, RotacaoSoAcimaDoLimite) {
    struct Caso {
        std::uintmax_t tamanho;
        bool movido;
    };
    // The limit itself still fits: a file of exactly limiteRotacaoLog bytes is appended to, and
    // one byte more moves it to ".1".
    for (const Caso c : {Caso{limiteRotacaoLog, false}, Caso{limiteRotacaoLog + 1, true}}) {
        std::filesystem::create_directories(caminhoLog().parent_path());
        std::filesystem::path anterior = caminhoLog();
        anterior += ".1";
        std::ofstream(anterior, std::ios::binary) << "geração mais antiga";
        std::ofstream(caminhoLog(), std::ios::binary) << std::string(c.tamanho, 'x');

        prepararLog();
        nucleo::logar("linha nova");
        nucleo::definirDestinoLog({});

        const std::string atual = apoio::lerTexto(caminhoLog());
        if (c.movido) {
            // The size of ".1" is now that of the full log, so the move replaced the older
            // generation already there.
            EXPECT_EQ(std::filesystem::file_size(anterior), c.tamanho);
            EXPECT_TRUE(atual.ends_with(" linha nova\n"));
            EXPECT_LT(atual.size(), 100u);
        } else {
            EXPECT_EQ(apoio::lerTexto(anterior), "geração mais antiga");
            EXPECT_EQ(atual.size(), c.tamanho + std::string("2006/01/02 15:04:05 linha nova\n").size());
        }
    }
}

// A service that writes a lot keeps its log bounded: past the limit the file open is moved aside and the
// next lines go to a new one.
TEST_F(LogDoServico, RotacaoEnquantoRoda) {
    prepararLog();
    nucleo::logar("primeira");
    // The timestamp and line break push this line past the limit by themselves. It must still land
    // whole in the old file, which is why that file ends up larger than limiteLogEmUso.
    nucleo::logar("%s", std::string(limiteLogEmUso, 'x'));
    nucleo::logar("depois do limite");
    nucleo::definirDestinoLog({});
    std::filesystem::path anterior = caminhoLog();
    anterior += ".1";
    const std::string antigo = apoio::lerTexto(anterior);
    EXPECT_TRUE(antigo.find(" primeira\n") != std::string::npos);
    EXPECT_GT(antigo.size(), limiteLogEmUso);
    const std::string atual = apoio::lerTexto(caminhoLog());
    EXPECT_TRUE(atual.ends_with(" depois do limite\n")) << atual.substr(0, 100);
    EXPECT_LT(atual.size(), 100u);
}

// Under systemd (which sets JOURNAL_STREAM or INVOCATION_ID) each line goes to the file and to the error
// stream, which the journal keeps; otherwise, and always on Windows, to the file alone.
#ifdef _WIN32
constexpr bool kComSystemd = false;
#else
constexpr bool kComSystemd = true;
#endif

TEST_F(LogDoServico, CopiaNoDiarioSoSobSystemd) {
    struct Caso {
        std::optional<std::string> journalStream;
        std::optional<std::string> invocationId;
        bool noErroPadrao;
    };
    const Caso casos[] = {
        {std::nullopt, std::nullopt, false},
        {"8:123456", std::nullopt, true},
        {std::nullopt, "0123456789abcdef0123456789abcdef", true},
    };
    for (const Caso& c : casos) {
        apoio::AmbienteTemporario journal("JOURNAL_STREAM", c.journalStream);
        apoio::AmbienteTemporario invocacao("INVOCATION_ID", c.invocationId);
        testing::internal::CaptureStderr();
        // The variables are set and the error stream captured before the log is prepared, so both
        // the choice of destinations and the line fall inside the capture.
        prepararLog();
        nucleo::logar("linha para o diário");
        nucleo::definirDestinoLog({});
        const std::string erroPadrao = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(apoio::lerTexto(caminhoLog()).ends_with(" linha para o diário\n"));
        EXPECT_EQ(erroPadrao.ends_with(" linha para o diário\n"), c.noErroPadrao && kComSystemd)
            << erroPadrao;
        // Without this the next case would find the same line already in the file and pass even if
        // it wrote nothing.
        std::filesystem::remove(caminhoLog());
    }
}
