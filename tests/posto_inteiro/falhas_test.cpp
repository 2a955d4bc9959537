// The whole station under faults: the real executable in the service role, libfprint's virtual reader
// and the Node.js test server. After each fault the station recovers, keeps its station file whole and
// stops cleanly (checked by the fixture at the end of each test).
#include <fstream>
#include <functional>
#include <thread>

#include "agente/api/cliente_local.hpp"
#include "posto_de_teste.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoDeTeste;
using teste::PostoOnline;

TEST_F(PostoOnline, QuedaNoMeioDaCapturaNaoPerdeOPedido) {
    node->comando("capturar queda-1");
    std::this_thread::sleep_for(1s);  // the request reaches the station and its capture starts
    node->comando("fechar 1001 servidor reiniciando");
    ASSERT_FALSE(node->esperar("sessao", 20s).empty()) << "o posto não voltou a conectar";
    EXPECT_EQ(idDaCaptura(entregarDedo()), "queda-1") << "o pedido da sessão anterior se perdeu\n" << log();
    EXPECT_EQ(capturar("depois-1"), "depois-1");
}

// A message the station cannot take ends that session with the close status for it; the station
// connects again and serves the next request.
TEST_F(PostoOnline, MensagemInvalidaOuGrandeDemaisDerrubaSoASessao) {
    const struct {
        const char* comando;
        std::int64_t status;
    } casos[] = {{"bruto {isto não é JSON", 1007}, {"grande 32769", 1009}, {"grande 32768", 0}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.comando);
        node->comando(caso.comando);
        if (caso.status == 0) {
            // 32768 bytes fit: a capture request with a long identifier, served on the same session.
            EXPECT_TRUE(node->esperar("fechada", 2s).empty());
            continue;
        }
        const auto fechada = node->esperar("fechada", 10s);
        ASSERT_FALSE(fechada.empty());
        EXPECT_EQ(fechada.at("status").as_int64(), caso.status);
        ASSERT_FALSE(node->esperar("sessao", 20s).empty());
    }
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
}

// 4409 (another station took over the token) stops the station until a reload; the reload connects it
// again with the same token.
TEST_F(PostoOnline, OutraInstanciaParaAteARecarga) {
    node->comando("fechar 4409 outra instância assumiu o posto");
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::erro, 10s).Situacao, agente::SituacaoPosto::erro);
    EXPECT_TRUE(node->esperar("sessao", 4s).empty()) << "o posto voltou sem recarga";
    ASSERT_TRUE(agente::novoClienteLocal().Recarregar().has_value());
    ASSERT_FALSE(node->esperar("sessao", 20s).empty());
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
}

// A server that stops reading the session, and so stops answering pings: the station gives the session
// up when the pong does not come (a ping every 30 s, 30 s for its pong) and connects again.
TEST_F(PostoOnline, ServidorQueParaDeLerPerdeASessao) {
    node->comando("surdo");
    ASSERT_FALSE(node->esperar("surdo", 5s).empty());
    ASSERT_FALSE(node->esperar("sessao", 90s).empty()) << "o posto ficou na sessão sem pong\n" << fimDoLog();
    EXPECT_EQ(capturar("depois-do-surdo"), "depois-do-surdo");
}

// 4401 (the station was deactivated on the platform) clears the token, keeps the URL and pairs again at
// once; the new token brings the station back online.
TEST_F(PostoOnline, TokenRecusadoApagaOTokenEVinculaDeNovo) {
    node->comando("fechar 4401 posto desativado");
    const auto codigo = node->esperar("codigo", 20s);
    ASSERT_FALSE(codigo.empty()) << fimDoLog();
    const auto semToken = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(semToken.has_value());
    EXPECT_EQ(semToken->token, "");
    EXPECT_EQ(semToken->url, node->url());
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::aguardandoVinculo).Codigo,
              codigo.at("codigo").as_string());

    node->comando("parear " + std::string(codigo.at("codigo").as_string()));
    const auto pareado = node->esperar("pareado", 10s);
    ASSERT_FALSE(pareado.empty());
    ASSERT_FALSE(node->esperar("sessao", 20s).empty()) << fimDoLog();
    EXPECT_EQ(agente::lerConfigPosto(agente::caminhoConfigPosto())->token, pareado.at("token").as_string());
    EXPECT_EQ(capturar("revinculado-1"), "revinculado-1");
}

// The server goes away and comes back on the same port: the station connects to the new one.
TEST_F(PostoOnline, ServidorReiniciado) {
    const std::string porta = node->url("").substr(node->url("").rfind(':') + 1);
    node.reset();
    EXPECT_NE(teste::esperarSituacao(agente::SituacaoPosto::online, 1s).Situacao,
              agente::SituacaoPosto::servicoParado);
    node.emplace(std::vector<std::string>{"--token", kToken, "--porta", porta});
    ASSERT_FALSE(node->esperar("sessao", 30s).empty()) << "o posto não voltou ao servidor reiniciado";
    EXPECT_EQ(capturar("reinicio-1"), "reinicio-1");
}

// A device error during a capture, then the reader unplugged during another: each request is answered
// with an error and the station stays online; after the error the next capture works, and after the
// removal a request is answered with an error at once instead of waiting for a reader that is gone.
TEST_F(PostoOnline, ErroDoDispositivoELeitorRemovido) {
    const auto erroNaCaptura = [this](const std::string& id, std::int32_t tipo) {
        node->comando("capturar " + id);
        auto erro = std::async(std::launch::async, [&] { return node->esperar("erro_captura", 30s); });
        EXPECT_TRUE(leitor.injetar(tipo, 0, [&] { return erro.wait_for(0s) != std::future_status::ready; }));
        const auto evento = erro.get();
        return evento.empty() ? std::string() : std::string(evento.at("pedido_id").as_string());
    };
    EXPECT_EQ(erroNaCaptura("erro-1", -2), "erro-1");
    EXPECT_EQ(capturar("depois-do-erro"), "depois-do-erro") << log();
    EXPECT_EQ(erroNaCaptura("removido-1", -5), "removido-1");
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
    node->comando("capturar sem-leitor");
    const auto semLeitor = node->esperar("erro_captura", 10s);
    ASSERT_FALSE(semLeitor.empty()) << log();
    EXPECT_EQ(semLeitor.at("pedido_id").as_string(), "sem-leitor");
}

// The station file damaged or deleted while the service runs: the running station holds what it read at
// the start and keeps serving (the file is put back for the fixture's end-of-test check).
TEST_F(PostoOnline, ArquivoDoPostoDanificadoOuApagadoComOServicoRodando) {
    const auto arquivo = agente::caminhoConfigPosto();
    const struct {
        const char* nome;
        std::function<void()> estragar;
    } casos[] = {
        {"danificado", [&] { std::ofstream(arquivo, std::ios::trunc) << "{\"url\": \"ws://"; }},
        {"apagado", [&] { std::filesystem::remove(arquivo); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.estragar();
        EXPECT_EQ(capturar(std::string("com-arquivo-") + caso.nome), std::string("com-arquivo-") + caso.nome)
            << fimDoLog();
        EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao,
                  agente::SituacaoPosto::online);
        ASSERT_TRUE(agente::salvarConfigPosto(arquivo, node->url(), kToken).has_value());
    }
}

// A second service on the same machine cannot open the local channel: it logs why and ends with 1,
// while the first keeps serving.
TEST_F(PostoOnline, SegundaInstanciaDoServicoSaiComCodigo1) {
    teste::ProcessoVestrio segundo({"servico"}, ambienteServico());
    const auto r = segundo.esperar(20s);
    EXPECT_EQ(r.codigo, 1) << r.erros;
    EXPECT_NE(log().find("não foi possível abrir o pipe local: "), std::string::npos) << log();
    EXPECT_EQ(agente::novoClienteLocal().Estado().Situacao, agente::SituacaoPosto::online);
    EXPECT_EQ(capturar("segundo-1"), "segundo-1");
}

// A data folder the service cannot use (a file stands where the folder should be): the service ends
// with 1 and says why on its error output, instead of running without its local channel and log.
TEST_F(PostoDeTeste, PastaDeDadosInutilizavelEncerraComCodigo1) {
    std::ofstream(agente::pastaDados()) << "";
    teste::ProcessoVestrio s({"servico"}, ambienteServico());
    const auto r = s.esperar(20s);
    EXPECT_EQ(r.codigo, 1) << r.erros;
    EXPECT_NE(r.erros.find("não foi possível abrir o pipe local: "), std::string::npos) << r.erros;
}

// A station file naming the test server, without a token: the service pairs.
class PostoVinculando : public teste::PostoDeTeste {};

// A pairing code that expires (4408) is replaced at once, without the back-off wait.
TEST_F(PostoVinculando, CodigoExpiradoDuranteOVinculo) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node->url(), "").has_value());
    iniciarServico();
    const auto primeiro = node->esperar("codigo", 20s);
    ASSERT_FALSE(primeiro.empty());
    node->comando("fechar 4408 código expirado");
    const auto segundo = node->esperar("codigo", 3s);
    ASSERT_FALSE(segundo.empty()) << "um novo código sem esperar";
    EXPECT_NE(segundo.at("codigo"), primeiro.at("codigo"));
    // The server announces the new code as it sends it: the station shows it a moment later.
    const std::string novo(segundo.at("codigo").as_string());
    const auto estado = teste::esperarEstado([&](const agente::Estado& e) {
        return e.Situacao == agente::SituacaoPosto::aguardandoVinculo && e.Codigo == novo;
    });
    EXPECT_EQ(estado.Situacao, agente::SituacaoPosto::aguardandoVinculo);
    EXPECT_EQ(estado.Codigo, novo);
}

}  // namespace
