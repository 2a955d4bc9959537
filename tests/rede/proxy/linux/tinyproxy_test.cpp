// The link through a real proxy, Debian's tinyproxy, started here on loopback: ws:// and wss:// through
// its tunnel, with and without Basic credentials, chosen by the station's setting or by the environment,
// and the diagnostics naming it. Skipped, saying so, where tinyproxy is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agente/diagnostico/verificacoes_posto.hpp"
#include "agente/ligacao/explicacao.hpp"
#include "ambiente.hpp"
#include "certificados.hpp"
#include "rede/tunel_proxy.hpp"
#include "rede/websocket.hpp"
#include "servidor_wss.hpp"
#include "tinyproxy.hpp"

namespace {

using Tipo = rede::FalhaProxy::Tipo;

// How many tunnels tinyproxy opened to this port, by its own log.
std::size_t tuneisPara(const teste::Tinyproxy& t, const std::string& url) {
    const std::string porta =
        url.substr(url.rfind(':') + 1, url.find('/', url.rfind(':')) - url.rfind(':') - 1);
    const std::string marca = "CONNECT 127.0.0.1:" + porta + " ";
    const std::string r = t.registro();
    std::size_t n = 0;
    for (auto p = r.find(marca); p != std::string::npos; p = r.find(marca, p + 1))
        ++n;
    return n;
}

class ProxyReal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!teste::Tinyproxy::programa())
            GTEST_SKIP() << "tinyproxy não está instalado (scripts/instalar-dependencias.sh o instala): "
                            "testes com um proxy real pulados";
        std::ofstream(autoridadeArquivo_.caminho() / "ac.pem") << autoridade_.certificado;
    }

    // A greeting through the connection and the server's answer: the tunnel carries both ways.
    static void conversar(const std::string& url, const std::string& proxy) {
        auto c = rede::Conexao::discar(nucleo::Contexto::fundo(), url, {.proxy = proxy});
        ASSERT_TRUE(c) << url << ": " << c.error().mensagem();
        ASSERT_TRUE(
            (*c)->escrever(nucleo::Contexto::fundo(), {.Tipo = hub::TipoMensagem::ola, .Token = "x"}));
        auto m = (*c)->ler(nucleo::Contexto::fundo());
        ASSERT_TRUE(m) << m.error().mensagem();
        EXPECT_EQ(m->PedidoID, "p1");
    }

    static void roteiro(teste::SessaoServidor& ss) {
        if (ss.ler() != "{\"tipo\":\"ola\",\"token\":\"x\"}\n") return;
        ss.enviar(R"({"tipo":"capturar","pedido_id":"p1"})");
        ss.ler();
    }

    const teste::ParPEM autoridade_ = teste::criarAutoridade("AC de teste do proxy");
    apoio::PastaTemporaria autoridadeArquivo_;
    apoio::AmbienteTemporario certificados_{"SSL_CERT_FILE",
                                            (autoridadeArquivo_.caminho() / "ac.pem").string()};
    apoio::AmbienteTemporario semPastaCertificados_{"SSL_CERT_DIR", "/nenhum"};
    // The environment's proxy settings start empty; cases set what they need.
    apoio::AmbienteTemporario a1_{"http_proxy", std::nullopt}, a2_{"HTTP_PROXY", std::nullopt},
        a3_{"https_proxy", std::nullopt}, a4_{"HTTPS_PROXY", std::nullopt}, a5_{"no_proxy", std::nullopt},
        a6_{"NO_PROXY", std::nullopt};
    teste::ServidorWS ws_{roteiro};
    teste::ServidorWS wss_{roteiro,
                           {.tls = teste::aceitacaoTLS(
                                teste::criarCertificadoServidor(autoridade_, {"localhost"}, {"127.0.0.1"}))}};
};

TEST_F(ProxyReal, WsEWssPeloTunelSemAutenticacao) {
    teste::Tinyproxy proxy;
    ASSERT_TRUE(proxy.ouvindo()) << proxy.registro();
    for (const std::string& url : {ws_.url(), wss_.url()}) {
        conversar(url, proxy.endereco());
        EXPECT_EQ(tuneisPara(proxy, url), 1u) << proxy.registro();
    }
}

TEST_F(ProxyReal, AutenticacaoBasic) {
    teste::Tinyproxy proxy("ana s3nha");
    ASSERT_TRUE(proxy.ouvindo()) << proxy.registro();
    conversar(wss_.url(), proxy.endereco("ana:s3nha"));
    // tinyproxy asks with 407 and refuses wrong credentials with 401.
    struct Recusa {
        std::string credenciais;
        Tipo tipo;
        int status;
    };
    const Recusa recusas[] = {{"", Tipo::pediuAutenticacao, 407},
                              {"ana:errada", Tipo::recusouAutenticacao, 401}};
    for (const auto& [credenciais, tipo, status] : recusas) {
        auto c = rede::Conexao::discar(nucleo::Contexto::fundo(), wss_.url(),
                                       {.proxy = proxy.endereco(credenciais)});
        ASSERT_FALSE(c) << credenciais;
        const auto* falha = c.error().procurar<rede::FalhaProxy>();
        ASSERT_NE(falha, nullptr) << c.error().mensagem();
        EXPECT_EQ(falha->tipo, tipo) << credenciais;
        EXPECT_EQ(falha->status, status) << credenciais;
    }
    EXPECT_EQ(proxy.registro().find("s3nha"), std::string::npos);
}

// Which proxy the environment chooses for each kind of address; the station's own proxy wins over it.
TEST_F(ProxyReal, EscolhaPeloAmbiente) {
    teste::Tinyproxy proxy;
    ASSERT_TRUE(proxy.ouvindo()) << proxy.registro();
    const std::string semProxy = "http://127.0.0.1:1";
    struct Caso {
        const char* nome;
        bool seguro;
        std::vector<std::pair<const char*, std::string>> variaveis;
        std::string doPosto;
        bool peloProxy;
    };
    const Caso casos[] = {
        {"https_proxy", true, {{"https_proxy", proxy.endereco()}}, "", true},
        {"HTTPS_PROXY", true, {{"HTTPS_PROXY", proxy.endereco()}}, "", true},
        {"http_proxy para ws", false, {{"http_proxy", proxy.endereco()}}, "", true},
        {"https_proxy não serve ws", false, {{"https_proxy", semProxy}}, "", false},
        {"HTTP_PROXY ignorado", false, {{"HTTP_PROXY", semProxy}}, "", false},
        {"no_proxy", true, {{"https_proxy", semProxy}, {"no_proxy", "localhost,127.0.0.1"}}, "", false},
        {"NO_PROXY *", true, {{"https_proxy", semProxy}, {"NO_PROXY", "*"}}, "", false},
        {"o do posto vence", true, {{"https_proxy", semProxy}}, proxy.endereco(), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::unique_ptr<apoio::AmbienteTemporario>> definidas;
        for (const auto& [nome, valor] : c.variaveis)
            definidas.push_back(std::make_unique<apoio::AmbienteTemporario>(nome, valor));
        const std::string url = c.seguro ? wss_.url() : ws_.url();
        const std::size_t antes = tuneisPara(proxy, url);
        conversar(url, c.doPosto);
        EXPECT_EQ(tuneisPara(proxy, url), antes + (c.peloProxy ? 1 : 0)) << proxy.registro();
    }
}

TEST_F(ProxyReal, DiagnosticoNomeiaOProxy) {
    teste::Tinyproxy proxy("ana s3nha");
    ASSERT_TRUE(proxy.ouvindo()) << proxy.registro();
    const std::string mostrado = proxy.endereco("***");
    const auto ok = agente::verificarConexao(wss_.url(), {.proxy = proxy.endereco("ana:s3nha")});
    EXPECT_TRUE(ok.OK) << ok.Detalhe << " / " << ok.Solucao;
    EXPECT_EQ(ok.Detalhe, "servidor respondeu em " + wss_.url() +
                              " (o token é conferido ao rodar \"conectar\"); proxy: " + mostrado +
                              " (configuração do posto)");

    apoio::AmbienteTemporario doAmbiente("https_proxy", proxy.endereco("ana:errada"));
    const auto recusada = agente::verificarConexao(wss_.url());
    EXPECT_FALSE(recusada.OK);
    EXPECT_EQ(recusada.Detalhe,
              "não conectou em " + wss_.url() + "; proxy: " + mostrado + " (variável https_proxy)");
    EXPECT_EQ(
        recusada.Solucao,
        "o proxy " + mostrado +
            " recusou o usuário e a senha (401): confira-os e informe de novo com "
            "\"connector-tavrino configurar -proxy http://usuario@host:porta\", que pergunta a senha sem "
            "mostrá-la");
}

TEST_F(ProxyReal, ServidorForaDoArAtrasDoProxy) {
    teste::Tinyproxy proxy;
    ASSERT_TRUE(proxy.ouvindo()) << proxy.registro();
    std::string fechada;
    {
        teste::ServidorWS temporario([](teste::SessaoServidor&) {});
        fechada = temporario.url();
    }
    auto c = rede::Conexao::discar(nucleo::Contexto::fundo(), fechada, {.proxy = proxy.endereco()});
    ASSERT_FALSE(c);
    const auto* falha = c.error().procurar<rede::FalhaProxy>();
    ASSERT_NE(falha, nullptr) << c.error().mensagem();
    EXPECT_EQ(falha->tipo, Tipo::destinoInacessivel);
    EXPECT_EQ(agente::explicarErroConexao(c.error(), fechada),
              "o proxy " + proxy.endereco() + " não conseguiu chegar ao servidor em " + fechada + " (HTTP " +
                  std::to_string(falha->status) +
                  "): confira a URL; o servidor de biometria pode estar fora do ar");
}

}  // namespace
