// The real client (pairing and agent) against the independent Node.js test server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

#include "agente/ligacao/explicacao.hpp"
#include "agente/ligacao/vinculo.hpp"
#include "agente/posto/agente.hpp"
#include "agente_rodando.hpp"
#include "plataforma/computador.hpp"
#include "rede/websocket.hpp"
#include "servidor_node.hpp"

namespace {

using namespace std::chrono_literals;
using nucleo::Contexto;
using teste::ServidorNode;

// A fingerprint PNG from the team's images, or a one-pixel grey PNG when they are absent.
std::vector<std::uint8_t> pngDeTeste() {
    // An unset variable and a file that does not open both lead to the built-in image, so the
    // tests also run without the shared data.
    if (const char* dados = std::getenv("VESTRIO_DADOS_COMPARTILHADOS")) {
        std::ifstream f(std::filesystem::path(dados) / "digitais/fvc2000-db1b/101_1.png", std::ios::binary);
        if (f) return {std::istreambuf_iterator<char>(f), {}};
    }
    return {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
            0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78,
            0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xaf, 0xa4, 0x71, 0x00,
            0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
}

// The capturer answers at once with the same image at 500 dpi, ignoring the context. It holds its
// own copy of the bytes, so a temporary may be passed in.
agente::Capturador capturaInstantanea(std::vector<std::uint8_t> png) {
    return [png](const Contexto&) {
        return nucleo::Resultado<agente::PNGCapturado>(agente::PNGCapturado{png, 500});
    };
}

// The end-to-end agents wait little between attempts.
class AgenteEmSegundoPlano : public teste::AgenteRodando {
  public:
    AgenteEmSegundoPlano(const std::string& url, const std::string& token, agente::Capturador c)
        : teste::AgenteRodando({url, token}, std::move(c), {.esperaMin = 10ms, .esperaMax = 200ms}) {}
};

// Takes one station through pairing, a capture and the loss of its token, each stage using what
// the one before produced: the code shown is the one paired, and the token received opens the
// session.
TEST(ServidorNode, VinculaCapturaEPerdeOToken) {
    ServidorNode node;
    agente::Painel painel;
    // vincular returns only when the pairing has ended, so it runs on another thread while this
    // one plays the platform's part, reading the code and sending "parear".
    auto token = std::async(std::launch::async, [&] {
        return agente::vincular(Contexto::fundo(), node.url(), painel, 10ms, 1s);
    });
    const auto codigo = node.esperar("codigo");
    ASSERT_FALSE(codigo.empty());
    EXPECT_EQ(codigo.at("nome_pc").as_string(), plataforma::nomeDoComputador());
    EXPECT_EQ(codigo.at("ip_local").as_string(), "127.0.0.1");
    const std::string c(codigo.at("codigo").as_string());
    node.comando("parear " + c);
    const auto pareado = node.esperar("pareado");
    ASSERT_EQ(token.wait_for(5s), std::future_status::ready);
    const std::string t = token.get();
    EXPECT_EQ(t, std::string(pareado.at("token").as_string()));
    EXPECT_EQ(painel.Atual().Codigo, c);

    const auto png = pngDeTeste();
    AgenteEmSegundoPlano a(node.url(), t, capturaInstantanea(png));
    // The capture is requested only after the session event, when the agent is connected and there
    // is a station to receive it.
    ASSERT_FALSE(node.esperar("sessao").empty());
    node.comando("capturar e2e-1");
    const auto captura = node.esperar("captura");
    ASSERT_FALSE(captura.empty());
    EXPECT_EQ(captura.at("pedido_id").as_string(), "e2e-1");
    EXPECT_EQ(captura.at("dpi").to_number<double>(), 500);
    std::ifstream salvo(std::string(captura.at("arquivo").as_string()), std::ios::binary);
    // The event names the file where the server stored the image; comparing every byte shows that
    // it crossed the connection unchanged.
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(salvo), {}), png);

    // Status 4401 must end the agent with the refused-token error instead of starting another
    // attempt, and leave its panel in the error state.
    node.comando("fechar 4401 posto desativado");
    auto fim = a.resultado(5s);
    ASSERT_TRUE(fim);
    EXPECT_EQ(fim->error(), agente::errTokenRecusado());
    EXPECT_EQ(a.painel().Atual().Situacao, agente::SituacaoPosto::erro);
}

TEST(ServidorNode, SegundaInstanciaTomaOPosto) {
    ServidorNode node({"--token", "fixo"});
    AgenteEmSegundoPlano primeiro(node.url(), "fixo", capturaInstantanea(pngDeTeste()));
    // Waiting for the first session before starting the second agent fixes which of them is the
    // older; otherwise either could be the one displaced.
    ASSERT_FALSE(node.esperar("sessao").empty());
    AgenteEmSegundoPlano segundo(node.url(), "fixo", capturaInstantanea(pngDeTeste()));
    auto fim = primeiro.resultado(5s);
    ASSERT_TRUE(fim);
    EXPECT_EQ(fim->error(), agente::errOutraInstancia());
    // An empty result after 300 ms means that the second agent is still running: it kept the
    // station while the first one ended.
    EXPECT_FALSE(segundo.resultado(300ms));
    EXPECT_EQ(segundo.painel().Atual().Situacao, agente::SituacaoPosto::online);
}

// Two refusals that must stay distinct: an unknown token ends the agent with the refused-token
// error, while a wrong path already fails the dial and gets a text telling the user to check the
// URL.
TEST(ServidorNode, TokenDesconhecidoECaminhoErrado) {
    ServidorNode node;
    AgenteEmSegundoPlano a(node.url(), "inventado", capturaInstantanea(pngDeTeste()));
    auto fim = a.resultado(5s);
    ASSERT_TRUE(fim);
    EXPECT_EQ(fim->error(), agente::errTokenRecusado());

    auto r = rede::Conexao::discar(Contexto::fundo(), node.url("/outro"));
    ASSERT_FALSE(r);
    EXPECT_EQ(
        agente::explicarErroConexao(r.error(), node.url("/outro")),
        "o servidor em " + node.url("/outro") +
            " respondeu, mas não é o de biometria (caminho errado): use a URL exata informada no Tavrino");
}

// The waits given to vincular are 30 s and 60 s, yet the second code must come within 3 s, so an
// ordinary wait between attempts cannot make this test pass.
TEST(ServidorNode, Fechamento4408RecomecaNaHora) {
    ServidorNode node;
    agente::Painel painel;
    auto [ctx, cancelar] = Contexto::comCancelamento(Contexto::fundo());
    // The init-capture gives the lambda its own copy of ctx; the other variables are taken by
    // reference and must outlive the task.
    auto token = std::async(std::launch::async,
                            [&, ctx = ctx] { return agente::vincular(ctx, node.url(), painel, 30s, 60s); });
    ASSERT_FALSE(node.esperar("codigo").empty());
    node.comando("fechar 4408 recomece");
    const auto segundo = node.esperar("codigo", 3s);
    ASSERT_FALSE(segundo.empty()) << "sem esperar os 30 s da menor espera";
    // Pairing uses the code from the second event, as the connection that announced the first one
    // was closed; the token must then arrive through the restarted attempt.
    node.comando("parear " + std::string(segundo.at("codigo").as_string()));
    ASSERT_EQ(token.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(token.get().empty());
}

}  // namespace
