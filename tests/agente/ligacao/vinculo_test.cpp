#include "agente/ligacao/vinculo.hpp"

#include <gtest/gtest.h>

#include <future>

#include "hub/mensagem.hpp"
#include "log_teste.hpp"
#include "plataforma/computador.hpp"
#include "servidor_ws.hpp"
#include "tempos_de_teste.hpp"

namespace {

using namespace std::chrono_literals;
using nucleo::Contexto;
using teste::ServidorWS;
using teste::SessaoServidor;

TEST(Vinculo, CodigosETokenNumaConexao) {
    teste::LogTeste log;
    agente::Painel painel;
    std::promise<std::string> parear;
    ServidorWS s([&](SessaoServidor& ss) {
        parear.set_value(ss.ler().value_or(""));
        ss.enviar(R"({"tipo":"codigo","codigo":"111111"})");
        ss.enviar(R"({"tipo":"capturar","pedido_id":"x"})");
        ss.enviar(R"({"tipo":"codigo","codigo":"222222"})");
        ss.enviar(R"({"tipo":"pareado","token":"tk-novo"})");
        ss.ler();
    });
    auto token = agente::pedirVinculo(Contexto::fundo(), s.url(), painel, {.tempos = teste::temposDeTeste()});
    ASSERT_TRUE(token) << token.error().mensagem();
    EXPECT_EQ(*token, "tk-novo");
    const hub::Mensagem esperada{
        .Tipo = hub::TipoMensagem::parear, .NomePC = plataforma::nomeDoComputador(), .IPLocal = "127.0.0.1"};
    EXPECT_EQ(parear.get_future().get(), *hub::codificar(esperada));
    EXPECT_FALSE(esperada.NomePC.empty());
    EXPECT_EQ(painel.Atual().Situacao, agente::SituacaoPosto::aguardandoVinculo);
    EXPECT_EQ(painel.Atual().Codigo, "222222");
    EXPECT_EQ(log.comPrefixo("aguardando"),
              std::vector<std::string>(2, "aguardando vínculo em Postos de biometria"));
}

TEST(Vinculo, EsperasE4408) {
    teste::LogTeste log;
    agente::Painel painel;
    std::atomic<int> n{0};
    ServidorWS s([&](SessaoServidor& ss) {
        ss.ler();
        switch (n++) {
            case 0:
                ss.enviar(R"({"tipo":"pareado"})");
                ss.ler();
                return;
            case 1:
                ss.fechar(4000, "");
                return;
            case 2:
                ss.fechar(4408, "recomeçar");
                return;
            case 3:
                ss.fechar(4401, "");
                return;
            default:
                ss.enviar(R"({"tipo":"pareado","token":"fim"})");
                ss.ler();
        }
    });
    EXPECT_EQ(
        agente::vincular(Contexto::fundo(), s.url(), painel, 10ms, 60s, {.tempos = teste::temposDeTeste()}),
        "fim");
    EXPECT_EQ(s.conexoes(), 5);
    const auto linhas = log.comPrefixo("sem conexão para vincular: ");
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "sem conexão para vincular: falha ao conectar em " + s.url() +
                             ": servidor mandou vínculo sem token; nova tentativa em 10ms");
    EXPECT_TRUE(linhas[1].ends_with("; nova tentativa em 20ms")) << linhas[1];
    EXPECT_TRUE(linhas[2].find("status 4401") != std::string::npos) << linhas[2];
    EXPECT_TRUE(linhas[2].ends_with("; nova tentativa em 10ms")) << "4408 recomeça as esperas: " << linhas[2];
    EXPECT_EQ(painel.Atual().Situacao, agente::SituacaoPosto::conectando);
}

TEST(Vinculo, CancelamentoDevolveTokenVazio) {
    agente::Painel painel;
    {
        std::string url;
        {
            ServidorWS s([](SessaoServidor&) {});
            url = s.url();
        }
        teste::LogTeste log;
        auto [ctx, cancelar] = Contexto::comCancelamento(Contexto::fundo());
        auto token = std::async(std::launch::async, [&, ctx = ctx] {
            return agente::vincular(ctx, url, painel, 60s, 60s, {.tempos = teste::temposDeTeste()});
        });
        ASSERT_TRUE(log.esperar("sem conexão para vincular: "));
        cancelar();
        ASSERT_EQ(token.wait_for(2s), std::future_status::ready);
        EXPECT_EQ(token.get(), "");
    }
    {
        ServidorWS s([](SessaoServidor& ss) {
            ss.ler();
            ss.ler();
        });
        auto [ctx, cancelar] = Contexto::comPrazo(Contexto::fundo(), 200ms);
        EXPECT_EQ(agente::vincular(ctx, s.url(), painel, 10ms, 60s, {.tempos = teste::temposDeTeste()}), "");
    }
}

TEST(Vinculo, IPLocal) {
    EXPECT_EQ(agente::ipLocal("ws://127.0.0.1:9/agente"), "127.0.0.1");
    EXPECT_EQ(agente::ipLocal("isto não é url"), "");
    EXPECT_EQ(agente::ipLocal("wss://nao-existe.invalid/agente"), "");
    const std::string v6 = agente::ipLocal("wss://[::1]:8443/agente");
    if (v6.empty()) GTEST_SKIP() << "sem IPv6 de loopback nesta máquina";
    EXPECT_EQ(v6, "::1");
}

}  // namespace
