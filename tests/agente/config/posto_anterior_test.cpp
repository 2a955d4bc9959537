// The station file around an installation that writes the server address: put back as it was when the
// installation rolls back, kept as written when it finishes.
#include "agente/config/posto_anterior.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/entrada/configurar.hpp"
#include "plataforma/arquivos.hpp"

namespace {

const char* const kServidorAntigo = "wss://antigo.exemplo/agente";
const char* const kServidorNovo = "wss://novo.exemplo/agente";

struct CasoInstalacao {
    const char* nome;
    bool haviaPosto;
    bool terminou;  // false: rolled back
    std::optional<agente::ConfigPosto> esperado;
};

}  // namespace

TEST(PostoAnterior, DesfeitoVoltaAoQueEraConcluidoFica) {
    const CasoInstalacao casos[] = {
        {"desfeita, havia posto", true, false, agente::ConfigPosto{kServidorAntigo, "tok-antigo"}},
        {"desfeita, não havia posto", false, false, std::nullopt},
        {"concluída, havia posto", true, true, agente::ConfigPosto{kServidorNovo, ""}},
        {"concluída, não havia posto", false, true, agente::ConfigPosto{kServidorNovo, ""}},
    };
    for (const CasoInstalacao& c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::PastaTemporaria pasta;
        apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
        const auto arquivo = agente::caminhoConfigPosto();
        if (c.haviaPosto) {
            ASSERT_TRUE(agente::salvarConfigPosto(arquivo, kServidorAntigo, "tok-antigo"));
        }

        ASSERT_TRUE(agente::guardarPostoAnterior());
        ASSERT_TRUE(agente::gravarServidor(kServidorNovo));
        if (c.terminou) {
            agente::descartarPostoAnterior();
        }
        // A rollback after a finished installation finds nothing to undo.
        ASSERT_TRUE(agente::restaurarPostoAnterior());

        if (c.esperado) {
            const auto lido = agente::lerConfigPosto(arquivo);
            ASSERT_TRUE(lido);
            EXPECT_EQ(lido->url, c.esperado->url);
            EXPECT_EQ(lido->token, c.esperado->token);
        } else {
            EXPECT_FALSE(std::filesystem::exists(arquivo));
        }
        // No copy or mark is left beside the station file.
        for (const auto& e : std::filesystem::directory_iterator(arquivo.parent_path()))
            EXPECT_FALSE(e.path().filename().string().starts_with(arquivo.filename().string() + "."))
                << e.path();
    }
}

// A copy left by an installation that was neither finished nor undone is not what the next one restores.
TEST(PostoAnterior, CopiaDeInstalacaoInterrompidaEhSubstituida) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    const auto arquivo = agente::caminhoConfigPosto();
    ASSERT_TRUE(agente::guardarPostoAnterior());  // no station file then: a mark
    ASSERT_TRUE(agente::salvarConfigPosto(arquivo, kServidorAntigo, "tok-antigo"));

    ASSERT_TRUE(agente::guardarPostoAnterior());
    ASSERT_TRUE(agente::gravarServidor(kServidorNovo));
    ASSERT_TRUE(agente::restaurarPostoAnterior());
    const auto lido = agente::lerConfigPosto(arquivo);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->url, kServidorAntigo);
    EXPECT_EQ(lido->token, "tok-antigo");
}
