// The console commands on each recorded real reader: umockdev-run replays the reader's USB traffic and
// the installed libfprint runs the reader's own driver inside the real executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../apoio/ambiente.hpp"
#include "leitor_gravado.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "processo_vestrio.hpp"
#include "servidor_node.hpp"

using namespace std::chrono_literals;

namespace {

using teste::LeitorGravado;

// The line of `texto` after the first line equal to `linha`; empty when there is none.
std::string linhaDepoisDe(const std::string& texto, const std::string& linha) {
    const auto inicio = texto.find(linha + "\n");
    if (inicio == std::string::npos) return "";
    const auto depois = inicio + linha.size() + 1;
    return texto.substr(depois, texto.find('\n', depois) - depois);
}

// The station's data in a folder of the test; the command runs on the replayed reader.
class ComandoNoLeitorGravado : public ::testing::TestWithParam<LeitorGravado> {
  protected:
    void SetUp() override {
        if (const auto motivo = teste::gravadoIndisponivel(GetParam()); !motivo.empty())
            GTEST_SKIP() << motivo;
    }

    teste::Resultado rodar(const std::vector<std::string>& args,
                           const teste::MudancasAmbiente& ambiente = {}) {
        teste::ProcessoVestrio p(args, ambiente, "", teste::reproducaoDoGravado(GetParam()));
        return p.esperar(60s);
    }

    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
};

TEST_P(ComandoNoLeitorGravado, CapturarSalvaAImagemDoLeitor) {
    if (geteuid() != 0) GTEST_SKIP() << "a imagem pura do dedo só sai para o administrador (root)";
    const auto png = pasta.caminho() / "dedo.png";
    const auto r = rodar({"capturar", plataforma::textoCaminho(png)});
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
    const auto esperada = teste::imagemDoGravado(GetParam());
    EXPECT_EQ(teste::diferencaDaImagem(png, esperada), "");
    EXPECT_NE(r.saida.find(nucleo::formatar("OK: leitor #1, %dx%d px, ", esperada.largura, esperada.altura)),
              std::string::npos)
        << r.saida;
}

TEST_P(ComandoNoLeitorGravado, LeitoresMostraOLeitor) {
    const auto r = rodar({"leitores"});
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_NE(r.saida.find("#1  libfprint " + GetParam().driver + "  (" + GetParam().descricao + ")\n"),
              std::string::npos)
        << r.saida;
}

// With the test server as the station's server every check passes, and the USB check names the driver
// libfprint runs for the reader.
TEST_P(ComandoNoLeitorGravado, DiagnosticoNomeiaODriverDoLeitor) {
    if (geteuid() != 0) GTEST_SKIP() << "o diagnóstico só passa inteiro para o administrador (root)";
    teste::ServidorNode node({"--token", "tok-gravado"});
    const auto r = rodar({"diagnosticar"},
                         {{"BIOMETRIA_SERVIDOR_URL", node.url()}, {"BIOMETRIA_POSTO_TOKEN", "tok-gravado"}});
    EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
    const std::string usb = linhaDepoisDe(r.saida, "[ OK  ] Leitor USB e driver");
    EXPECT_TRUE(usb.ends_with(", com o driver " + GetParam().driver + " do libfprint")) << r.saida;
}

INSTANTIATE_TEST_SUITE_P(Gravados, ComandoNoLeitorGravado, ::testing::ValuesIn(teste::kLeitoresGravados),
                         [](const auto& caso) { return caso.param.driver; });

}  // namespace
