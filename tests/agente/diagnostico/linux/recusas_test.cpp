// What the console commands refuse from their command line, through the real executable: a support bundle
// aimed at a device, a pipe or a link, a proxy password typed as an option, and an image that is a pipe.
// Each is one error line and exit 1, and what the name held is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "../../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "plataforma/arquivos.hpp"
#include "processo_vestrio.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class Recusas : public ::testing::Test {
  protected:
    void SetUp() override {
        // Not elevated, diagnosticar and configurar would ask for sudo first.
        if (geteuid() != 0) GTEST_SKIP() << "diagnosticar e configurar rodam como root (administrador)";
    }

    teste::Resultado rodar(const std::vector<std::string>& args) {
        teste::ProcessoVestrio p(args, {{"BIOMETRIA_SERVIDOR_URL", "ws://127.0.0.1:9/agente"},
                                        {"BIOMETRIA_POSTO_TOKEN", std::nullopt}});
        return p.esperar(30s);
    }

    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
};

struct CasoDestino {
    const char* nome;
    std::function<void(const fs::path&)> criar;  // makes what the destination holds
    mode_t tipo;                                 // what it must still be afterwards (lstat)
};

class PacoteEmDestinoEspecial : public Recusas, public ::testing::WithParamInterface<CasoDestino> {};

// The bundle never takes the name of what is not a regular file: refused before the report runs.
TEST_P(PacoteEmDestinoEspecial, RecusadoAntesDoRelatorioENadaSubstituido) {
    const fs::path destino = pasta.caminho() / "suporte.zip";
    std::ofstream(pasta.caminho() / "alvo") << "intacto";
    GetParam().criar(destino);
    const auto r = rodar({"diagnosticar", "-pacote", destino.string()});
    EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
    EXPECT_EQ(r.erros, "ERRO: " + destino.string() +
                           " não é um arquivo comum (é um dispositivo, um pipe, um soquete ou um link) e não "
                           "recebe o pacote de suporte: indique um arquivo novo ou um arquivo comum, como "
                           "suporte.zip na sua pasta pessoal, e rode de novo\n");
    EXPECT_EQ(r.saida, "") << "nada do relatório";
    struct stat s {};
    ASSERT_EQ(lstat(destino.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & S_IFMT, GetParam().tipo) << "o que estava lá continua lá";
    EXPECT_EQ(apoio::lerTexto(pasta.caminho() / "alvo"), "intacto") << "nem o alvo de um link";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PacoteEmDestinoEspecial,
    ::testing::Values(
        CasoDestino{"Pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, S_IFIFO},
        // A copy of /dev/null's device numbers: what "-pacote /dev/null" would have replaced.
        CasoDestino{"Dispositivo",
                    [](const fs::path& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); },
                    S_IFCHR},
        CasoDestino{"Link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "alvo", p); },
                    S_IFLNK}),
    [](const ::testing::TestParamInfo<CasoDestino>& i) { return std::string(i.param.nome); });

// The password typed as an option would already be in the process list and the shell's history.
TEST_F(Recusas, SenhaDoProxyNaLinhaDeComando) {
    const auto r = rodar({"configurar", "-proxy", "http://ana:s3gr3d0@127.0.0.1:3128"});
    EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
    EXPECT_EQ(
        r.erros,
        "ERRO: a senha do proxy não vai na linha de comando, onde todos os usuários do computador a veem "
        "na lista de processos: rode \"connector-tavrino configurar -proxy http://usuario@host:porta\", "
        "só com o usuário, e digite a senha quando ela for perguntada (ela não aparece na tela)\n");
    EXPECT_EQ((r.saida + r.erros).find("s3gr3d0"), std::string::npos);
    EXPECT_FALSE(fs::exists(agente::caminhoConfigPosto())) << "nada salvo";
}

// A pipe with no writer would hold the open forever.
TEST_F(Recusas, CompararUmPipe) {
    const fs::path cano = pasta.caminho() / "a.png";
    ASSERT_EQ(mkfifo(cano.c_str(), 0600), 0);
    std::ofstream(pasta.caminho() / "b.png") << "b";
    const auto r = rodar({"comparar", cano.string(), (pasta.caminho() / "b.png").string()});
    EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
    EXPECT_EQ(r.erros, "ERRO: abrir " + cano.string() +
                           ": não é um arquivo comum (é um dispositivo, um pipe ou um soquete); indique um "
                           "arquivo de imagem PNG\n");
}

}  // namespace
