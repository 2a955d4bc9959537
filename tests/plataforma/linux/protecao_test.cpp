// Linux: what takes the place of access lists and of the machine-scope protection.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../../apoio/ambiente.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/segredo.hpp"

using namespace plataforma;

namespace {

mode_t modo(const std::filesystem::path& p) {
    struct stat s {};
    EXPECT_EQ(stat(p.c_str(), &s), 0) << p;
    return s.st_mode & 07777;
}

}  // namespace

TEST(ProtecaoLinux, ArquivoDoPostoSoDoDonoEChaveSoDeLeitura) {
    apoio::PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "posto.json";
    ASSERT_TRUE(gravarArquivoProtegido(arquivo, "{}", Protecao::arquivoPosto).has_value());
    EXPECT_EQ(modo(arquivo), 0600u);
    ASSERT_TRUE(aplicarACL(pasta.caminho(), Protecao::pastaDados).has_value());
    EXPECT_EQ(modo(pasta.caminho()), 0755u);

    ASSERT_TRUE(protegerSegredo(std::vector<std::uint8_t>{1}, pasta.caminho()).has_value());
    EXPECT_EQ(modo(pasta.caminho() / "chave-do-computador"), 0400u);
}

TEST(ProtecaoLinux, SegredoDeOutroComputadorNaoAbre) {
    apoio::PastaTemporaria computadorA, computadorB;
    const std::vector<std::uint8_t> token{'t', 'o', 'k'};
    auto selado = protegerSegredo(token, computadorA.caminho());
    ASSERT_TRUE(selado.has_value());
    // B has never sealed anything: no key at all.
    EXPECT_FALSE(abrirSegredo(*selado, computadorB.caminho()).has_value());
    // B has a key of its own.
    ASSERT_TRUE(protegerSegredo(token, computadorB.caminho()).has_value());
    EXPECT_FALSE(abrirSegredo(*selado, computadorB.caminho()).has_value());
    EXPECT_TRUE(abrirSegredo(*selado, computadorA.caminho()).has_value());

    for (size_t i : {size_t{0}, selado->size() / 2, selado->size() - 1}) {
        auto alterado = *selado;
        alterado[i] ^= 0x01;
        EXPECT_FALSE(abrirSegredo(alterado, computadorA.caminho()).has_value()) << "byte " << i;
    }
}

TEST(ProtecaoLinux, GravacaoFalhaSemDeixarRastroEMantemOAnterior) {
    apoio::PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "posto.json";
    ASSERT_TRUE(gravarArquivoProtegido(arquivo, "antigo", Protecao::arquivoPosto).has_value());
    // A folder in the file's place makes the final rename fail.
    const auto ocupado = pasta.caminho() / "ocupado";
    std::filesystem::create_directories(ocupado / "dentro");
    const auto r = gravarArquivoProtegido(ocupado, "novo", Protecao::arquivoPosto);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().mensagem().find("rename"), std::string::npos) << r.error().mensagem();
    size_t arquivos = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pasta.caminho()))
        ++arquivos;
    EXPECT_EQ(arquivos, 2u) << "sobrou arquivo temporário";
    auto lido = lerArquivo(arquivo);
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(*lido, "antigo");
}

// A personal file that root writes for a user who went through sudo or pkexec is that user's, so they
// can open their own capture; without either, it stays its writer's. Only root can give files away.
TEST(ProtecaoLinux, ArquivoPessoalEhDeQuemPediu) {
    if (geteuid() != 0) GTEST_SKIP() << "só o root entrega um arquivo a outro usuário";
    struct Caso {
        std::optional<std::string> sudo, pkexec;
        uid_t dono;
    };
    const Caso casos[] = {{"65534", std::nullopt, 65534},
                          {std::nullopt, "65533", 65533},
                          {std::nullopt, std::nullopt, 0},
                          {"65534x", std::nullopt, 0},
                          {"0", std::nullopt, 0}};
    apoio::PastaTemporaria pasta;
    for (const auto& c : casos) {
        apoio::AmbienteTemporario sudo("SUDO_UID", c.sudo), pkexec("PKEXEC_UID", c.pkexec);
        const auto arquivo = pasta.caminho() / "dedo.png";
        ASSERT_TRUE(gravarArquivoProtegido(arquivo, "png", Protecao::arquivoPessoal).has_value());
        struct stat s {};
        ASSERT_EQ(stat(arquivo.c_str(), &s), 0);
        EXPECT_EQ(s.st_uid, c.dono) << c.sudo.value_or("-") << " " << c.pkexec.value_or("-");
        EXPECT_EQ(s.st_mode & 07777, 0600u);
    }
}
