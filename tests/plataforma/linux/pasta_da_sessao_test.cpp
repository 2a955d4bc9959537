// The session folder without XDG_RUNTIME_DIR: /run/user/<uid> only when it is the user's alone, else a
// folder of the user's own in the temporary folder, refused when someone else made it or may write in it.
#include "plataforma/linux/pasta_da_sessao.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "ambiente.hpp"
#include "plataforma/instancia_unica.hpp"

namespace fs = std::filesystem;

namespace {

// Prepares the two candidate folders under a temporary root, asks pastaDaSessao to choose, and
// compares the path or the refusal with the table. The two candidates are treated differently: an
// unsuitable run folder is passed over for the next one, while an unsuitable folder of the user's
// own ends in an error. The last test reaches the same refusal through InstanciaUnica, with
// environment variables in place of the options.
constexpr uid_t kOutraConta = 65534;  // nobody

struct CasoPasta {
    const char* nome;
    bool precisaDeRoot;                           // to give a folder to another account
    std::function<void(const fs::path&)> emRun;   // what /run/user/<uid> is (nothing made: absent)
    std::function<void(const fs::path&)> emTemp;  // what "vestrio-<uid>" in the temporary folder is
    const char* esperado;                         // "run", "temp" or "recusa"
};

// mkdir applies the umask, so 0777 under a umask of 022 would give 0755; the chmod after it sets
// exactly the mode the case asks for.
void pastaComModo(const fs::path& p, mode_t modo) {
    ASSERT_EQ(mkdir(p.c_str(), modo), 0);
    ASSERT_EQ(chmod(p.c_str(), modo), 0);
}

// The mode is the acceptable 0700, which leaves the owner as the only thing wrong. The chown needs
// root, hence precisaDeRoot in the cases that use this.
void pastaDeOutraConta(const fs::path& p) {
    pastaComModo(p, 0700);
    ASSERT_EQ(chown(p.c_str(), kOutraConta, kOutraConta), 0);
}

const auto kNada = [](const fs::path&) {};

// The members are initialised in the order they are declared and each path is built from an
// earlier member, so `pasta` must stay first and `propria` after `temp`.
class PastaDaSessao : public ::testing::TestWithParam<CasoPasta> {
  protected:
    apoio::PastaTemporaria pasta;
    const fs::path run = pasta.caminho() / "run-user";
    const fs::path temp = pasta.caminho() / "tmp";
    const fs::path propria = temp / ("vestrio-" + std::to_string(geteuid()));
};

TEST_P(PastaDaSessao, SoUmaPastaDoUsuarioQueNinguemMaisGrava) {
    if (GetParam().precisaDeRoot && geteuid() != 0) GTEST_SKIP() << "dar uma pasta a outra conta pede root";
    // Makes the temporary folder but not `run`, which is the case's to create or leave absent. It
    // must come before emTemp, because mkdir does not create missing parents.
    fs::create_directories(temp);
    GetParam().emRun(run);
    GetParam().emTemp(propria);
    // With no runtime folder given, the choice is between the two prepared candidates.
    const auto r =
        plataforma::pastaDaSessao({.runtime = std::nullopt, .pastaEmRun = run, .pastaTemporaria = temp});
    const std::string esperado = GetParam().esperado;
    if (esperado == "recusa") {
        ASSERT_FALSE(r.has_value()) << r->string();
        EXPECT_EQ(
            r.error().mensagem(),
            "a pasta " + propria.string() +
                ", onde o Vestrio guarda os arquivos desta sessão, não é só sua (outra conta a criou ou pode "
                "gravar nela): apague-a (sudo rm -r " +
                propria.string() + ") e abra o Vestrio de novo");
        return;
    }
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(*r, esperado == "run" ? run : propria);
    if (esperado == "temp") {
        struct stat s {};
        // lstat describes the entry itself; stat would follow a link and report the folder behind
        // it.
        ASSERT_EQ(lstat(propria.c_str(), &s), 0);
        EXPECT_TRUE(S_ISDIR(s.st_mode));
        // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may be
        // set either.
        EXPECT_EQ(s.st_mode & 07777, 0700u);
        EXPECT_EQ(s.st_uid, geteuid());
    }
}

// Being readable by others is enough to rule out the run folder, as the 0755 case shows, although
// nobody else could write in it.
INSTANTIATE_TEST_SUITE_P(
    Casos, PastaDaSessao,
    ::testing::Values(CasoPasta{"RunDoUsuario", false, [](const fs::path& p) { pastaComModo(p, 0700); },
                                kNada, "run"},
                      CasoPasta{"SemRunCriaAPropria", false, kNada, kNada, "temp"},
                      CasoPasta{"RunQueOutrosLeemNaoServe", false,
                                [](const fs::path& p) { pastaComModo(p, 0755); }, kNada, "temp"},
                      CasoPasta{"RunDeOutraConta", true, pastaDeOutraConta, kNada, "temp"},
                      CasoPasta{"PropriaJaExistente", false, kNada,
                                [](const fs::path& p) { pastaComModo(p, 0700); }, "temp"},
                      CasoPasta{"PropriaDeOutraConta", true, kNada, pastaDeOutraConta, "recusa"},
                      CasoPasta{"PropriaQueTodosGravam", false, kNada,
                                [](const fs::path& p) { pastaComModo(p, 0777); }, "recusa"},
                      CasoPasta{"LinkNoLugarDaPropria", false, kNada,
                                [](const fs::path& p) {
                                    // The link leads to a folder of the user's own with mode 0700,
                                    // so only the link itself can be the cause of the refusal.
                                    pastaComModo(p.parent_path() / "outra", 0700);
                                    fs::create_symlink(p.parent_path() / "outra", p);
                                },
                                "recusa"}),
    [](const ::testing::TestParamInfo<CasoPasta>& i) { return std::string(i.param.nome); });

// The tray's claim on its name carries the refusal: with it, no lock file is made anywhere.
TEST(PastaDaSessaoNaInstancia, PastaDeOutraContaRecusaAReivindicacao) {
    if (geteuid() != 0) GTEST_SKIP() << "dar uma pasta a outra conta pede root";
    const fs::path run = "/run/user/" + std::to_string(geteuid());
    // Here the real path is consulted, and a usable /run/user/0 would be chosen before the
    // temporary folder was looked at.
    if (fs::exists(run)) GTEST_SKIP() << run << " existe: a pasta temporária não seria usada";
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario semRuntime("XDG_RUNTIME_DIR", std::nullopt);
    apoio::AmbienteTemporario temporaria("TMPDIR", pasta.caminho().string());
    const fs::path propria = pasta.caminho() / ("vestrio-" + std::to_string(geteuid()));
    // Must be in place before the next line, since the instance makes its claim while it is being
    // constructed.
    pastaDeOutraConta(propria);
    const plataforma::InstanciaUnica instancia("Local\\VestrioTesteRecusa");
    EXPECT_FALSE(instancia.unica());
    ASSERT_TRUE(instancia.recusa().has_value());
    EXPECT_TRUE(
        instancia.recusa()->mensagem().starts_with("a pasta " + propria.string() + ", onde o Vestrio"))
        << instancia.recusa()->mensagem();
    // Root can write in another account's folder, so finding it empty shows that the claim stopped
    // at the refusal and not at a failed write.
    EXPECT_TRUE(fs::is_empty(propria));
}

}  // namespace
