// Who may change the executable that a service would run: the file and every folder above it must be
// root's and writable by no group and no one else.
#include "plataforma/linux/local_protegido.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "../../apoio/ambiente.hpp"
#include "plataforma/local_protegido.hpp"

using namespace plataforma;

TEST(LocalProtegido, PrimeiroAlteravelDoArquivoARaiz) {
    const DonoEModo pastaDoRoot{0, 040755}, programaDoRoot{0, 0100755};
    struct Caso {
        const char* nome;
        std::filesystem::path arquivo;
        std::map<std::filesystem::path, DonoEModo> diferentes;  // the others are pastaDoRoot
        std::optional<std::filesystem::path> esperado;
    };
    const Caso casos[] = {
        {"tudo do root", "/usr/local/bin/vestrio", {}, std::nullopt},
        {"arquivo de um usuário", "/opt/v/vestrio", {{"/opt/v/vestrio", {1000, 0100755}}}, "/opt/v/vestrio"},
        {"arquivo gravável pelo grupo",
         "/opt/v/vestrio",
         {{"/opt/v/vestrio", {0, 0100775}}},
         "/opt/v/vestrio"},
        {"arquivo gravável por todos",
         "/opt/v/vestrio",
         {{"/opt/v/vestrio", {0, 0100757}}},
         "/opt/v/vestrio"},
        {"pasta de um usuário",
         "/home/ana/Downloads/vestrio",
         {{"/home/ana/Downloads", {1000, 040755}}, {"/home/ana", {1000, 040700}}},
         "/home/ana/Downloads"},
        {"temporária com sticky", "/tmp/v/vestrio", {{"/tmp", {0, 041777}}}, "/tmp"},
        {"pasta do grupo staff",
         "/usr/local/bin/vestrio",
         {{"/usr/local/bin", {0, 042775}}},
         "/usr/local/bin"},
        {"raiz gravável por todos", "/vestrio", {{"/", {0, 040777}}}, "/"},
    };
    for (const Caso& c : casos) {
        const auto r = primeiroAlteravel(c.arquivo, [&](const std::filesystem::path& p) {
            const auto d = c.diferentes.find(p);
            if (d != c.diferentes.end()) return nucleo::Resultado<DonoEModo>(d->second);
            return nucleo::Resultado<DonoEModo>(p == c.arquivo ? programaDoRoot : pastaDoRoot);
        });
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(*r, c.esperado) << c.nome;
    }
}

TEST(LocalProtegido, ErroAoLerUmaPastaEhDevolvido) {
    const auto r = primeiroAlteravel("/opt/vestrio", [](const std::filesystem::path& p) {
        if (p == "/opt")
            return nucleo::Resultado<DonoEModo>(nucleo::falha(nucleo::Erro("stat /opt: negado")));
        return nucleo::Resultado<DonoEModo>(DonoEModo{0, 040755});
    });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "stat /opt: negado");
}

// This computer's real folders: a system program is accepted; a copy in the temporary folder is refused,
// naming the temporary folder, which every user may write (or the copy itself, when a user who is not
// root runs the test and owns it).
TEST(LocalProtegido, PastasReaisDoSistema) {
    const auto sistema = caminhoAlteravelPorOutros("/usr/bin/env");
    ASSERT_TRUE(sistema.has_value()) << sistema.error().mensagem();
    EXPECT_EQ(*sistema, std::nullopt);

    apoio::PastaTemporaria pasta;
    const auto copia = pasta.caminho() / "vestrio";
    std::filesystem::copy_file("/usr/bin/env", copia);
    const auto temporaria = caminhoAlteravelPorOutros(copia);
    ASSERT_TRUE(temporaria.has_value()) << temporaria.error().mensagem();
    EXPECT_EQ(*temporaria,
              std::filesystem::canonical(geteuid() == 0 ? std::filesystem::temp_directory_path() : copia));

    EXPECT_FALSE(caminhoAlteravelPorOutros(pasta.caminho() / "nao-existe").has_value());
}
