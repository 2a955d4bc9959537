// Names that hold something other than a regular file: what ocupanteDe says of each, a read that refuses
// them at once, and a replacing write that leaves them as they were.
#include <gtest/gtest.h>

#include <fstream>

#include "ambiente.hpp"
#include "plataforma/arquivos.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using plataforma::Ocupante;

namespace {

// A device every system has: reading it never ends or gives nothing, and replacing it breaks the system.
#ifdef _WIN32
const fs::path kDispositivo = "NUL";
#else
const fs::path kDispositivo = "/dev/null";
#endif

class ArquivosEspeciais : public ::testing::Test {
  protected:
    void SetUp() override { std::ofstream(pasta.caminho() / "comum.txt") << "conteúdo"; }
    apoio::PastaTemporaria pasta;
};

TEST_F(ArquivosEspeciais, OcupanteSemSeguirLinkNemAbrirDispositivo) {
    struct Caso {
        fs::path caminho;
        Ocupante esperado;
    };
    std::vector<Caso> casos{{pasta.caminho() / "comum.txt", Ocupante::arquivoComum},
                            {pasta.caminho(), Ocupante::pasta},
                            {pasta.caminho() / "ausente", Ocupante::nada},
                            {pasta.caminho() / "ausente" / "dentro", Ocupante::nada},
                            {kDispositivo, Ocupante::outro}};
#ifndef _WIN32
    ASSERT_EQ(mkfifo((pasta.caminho() / "cano").c_str(), 0600), 0);
    fs::create_symlink(pasta.caminho() / "comum.txt", pasta.caminho() / "link");
    casos.push_back({pasta.caminho() / "cano", Ocupante::outro});
    casos.push_back({pasta.caminho() / "link", Ocupante::link});
#endif
    for (const auto& c : casos) {
        const auto r = plataforma::ocupanteDe(c.caminho);
        ASSERT_TRUE(r.has_value()) << c.caminho << ": " << r.error().mensagem();
        EXPECT_EQ(*r, c.esperado) << c.caminho;
    }
}

TEST_F(ArquivosEspeciais, LeituraSoDeArquivoComumAteOLimite) {
    const auto comum = plataforma::lerArquivoComum(pasta.caminho() / "comum.txt", 100);
    ASSERT_TRUE(comum.has_value()) << comum.error().mensagem();
    EXPECT_EQ(*comum, "conteúdo");
    const auto grande = plataforma::lerArquivoComum(pasta.caminho() / "comum.txt", 3);
    ASSERT_FALSE(grande.has_value());
    EXPECT_NE(grande.error().procurar<plataforma::ArquivoGrandeDemais>(), nullptr);

    std::vector<std::pair<fs::path, bool>> recusados{{pasta.caminho(), true}, {kDispositivo, false}};
#ifndef _WIN32
    // No writer ever comes: a read that waited for one would never return.
    ASSERT_EQ(mkfifo((pasta.caminho() / "cano").c_str(), 0600), 0);
    recusados.push_back({pasta.caminho() / "cano", false});
#endif
    for (const auto& [caminho, ehPasta] : recusados) {
        const auto r = plataforma::lerArquivoComum(caminho, 100);
        ASSERT_FALSE(r.has_value()) << caminho;
        const auto* naoComum = r.error().procurar<plataforma::NaoEArquivoComum>();
        ASSERT_NE(naoComum, nullptr) << caminho << ": " << r.error().mensagem();
        EXPECT_EQ(naoComum->pasta, ehPasta) << caminho;
    }
}

#ifndef _WIN32
// The rename of a replacing write would take the name from a pipe; it fails and leaves the pipe and no
// temporary behind. A link there is still replaced, not written through.
TEST_F(ArquivosEspeciais, GravacaoNaoSubstituiPipe) {
    const fs::path cano = pasta.caminho() / "cano";
    ASSERT_EQ(mkfifo(cano.c_str(), 0600), 0);
    const auto r = plataforma::gravarArquivoProtegido(cano, "novo", plataforma::Protecao::arquivoPessoal);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().procurar<plataforma::NaoEArquivoComum>(), nullptr) << r.error().mensagem();
    EXPECT_EQ(r.error().mensagem(),
              cano.string() +
                  " não é um arquivo comum (é um dispositivo, um pipe ou um soquete) e não é substituído");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(cano)));
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta.caminho()), fs::directory_iterator()), 2)
        << "o pipe e comum.txt, nenhum temporário";

    const fs::path link = pasta.caminho() / "link";
    fs::create_symlink(pasta.caminho() / "comum.txt", link);
    ASSERT_TRUE(plataforma::gravarArquivoProtegido(link, "novo", plataforma::Protecao::arquivoPessoal));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
    EXPECT_EQ(apoio::lerTexto(pasta.caminho() / "comum.txt"), "conteúdo");
}
#endif

}  // namespace
