// The proxy named by the environment, as the service gets it from its unit: where it came from, and an
// address that is not a proxy's refused with the variable's name before anything is dialled.
#include <gtest/gtest.h>

#include "agente/ligacao/explicacao.hpp"
#include "ambiente.hpp"
#include "rede/escolha_proxy.hpp"
#include "rede/websocket.hpp"

namespace {

class ProxyDoAmbiente : public ::testing::Test {
  protected:
    apoio::AmbienteTemporario http_{"http_proxy", std::nullopt}, https_{"https_proxy", std::nullopt},
        httpsMaiusculo_{"HTTPS_PROXY", std::nullopt}, excecoes_{"no_proxy", std::nullopt},
        excecoesMaiusculo_{"NO_PROXY", std::nullopt};
};

TEST_F(ProxyDoAmbiente, OrigemEExcecoes) {
    apoio::AmbienteTemporario seguro("https_proxy", "http://ana:x@proxy.empresa:3128");
    apoio::AmbienteTemporario excecoes("NO_PROXY", ".interno");
    struct Caso {
        const char* servidor;
        std::optional<std::string> mostrado;
    };
    const Caso casos[] = {
        {"wss://biometria.exemplo/agente", "http://***@proxy.empresa:3128"},
        {"wss://servidor.interno/agente", std::nullopt},
        {"ws://biometria.exemplo/agente", std::nullopt},
    };
    for (const auto& c : casos) {
        const auto u = hub::analisarURL(c.servidor);
        ASSERT_TRUE(u);
        const auto p = rede::proxyPara(*u, "");
        ASSERT_TRUE(p) << p.error().mensagem();
        ASSERT_EQ(p->has_value(), c.mostrado.has_value()) << c.servidor;
        if (!c.mostrado) continue;
        EXPECT_EQ((*p)->mostrado, *c.mostrado);
        EXPECT_EQ((*p)->origem, "variável https_proxy");
        EXPECT_EQ((*p)->senha, "x");
    }
}

TEST_F(ProxyDoAmbiente, EnderecoQueNaoEDeProxy) {
    apoio::AmbienteTemporario seguro("https_proxy", "socks5://ana:segredo@p:1080");
    const std::string url = "wss://biometria.exemplo/agente";
    const auto c = rede::Conexao::discar(nucleo::Contexto::fundo(), url);
    ASSERT_FALSE(c);
    const std::string erro =
        "variável https_proxy: endereço do proxy \"socks5://***@p:1080\" inválido: use "
        "http://host:porta ou http://usuario:senha@host:porta";
    EXPECT_EQ(c.error().mensagem(), erro);
    EXPECT_EQ(agente::explicarErroConexao(c.error(), url), "falha ao conectar em " + url + ": " + erro);
}

}  // namespace
