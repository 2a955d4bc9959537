#include "hub/url.hpp"

#include <gtest/gtest.h>

TEST(NormalizarURL, EnderecosAceitos) {
    struct Caso {
        const char* digitada;
        const char* esperada;
    };
    const Caso casos[] = {
        {"wss://servidor:8443", "wss://servidor:8443/agente"},
        {"ws://10.0.0.5:8080/", "ws://10.0.0.5:8080/agente"},
        {"WSS://servidor/biometria/agente", "wss://servidor/biometria/agente"},
        {"Ws://servidor/x?a=1&b=2", "ws://servidor/x?a=1&b=2"},
        {"ws://servidor?a=1", "ws://servidor/agente?a=1"},
        {"wss://[fd00::5]:8443", "wss://[fd00::5]:8443/agente"},
        {"wss://:8443", "wss://:8443/agente"},
        {"ws://Servidor.Local", "ws://Servidor.Local/agente"},
        {"ws://usuario@servidor/a", "ws://usuario@servidor/a"},
        {"ws://servidor/a#parte", "ws://servidor/a#parte"},
    };
    for (const auto& c : casos) {
        auto u = hub::normalizarURL(c.digitada);
        ASSERT_TRUE(u) << c.digitada << ": " << u.error().mensagem();
        EXPECT_EQ(*u, c.esperada);
    }
}

TEST(NormalizarURL, EnderecosRecusadosComAMensagemDoUsuario) {
    struct Caso {
        std::string digitada;
        std::string mensagem;
    };
    const Caso casos[] = {
        {"https://servidor",
         R"(URL do servidor "https://servidor" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"wss:///agente",
         R"(URL do servidor "wss:///agente" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"servidor:8443",
         R"(URL do servidor "servidor:8443" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"ws:servidor",
         R"(URL do servidor "ws:servidor" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"", R"(URL do servidor "" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"ws://servidor:porta",
         R"(URL do servidor "ws://servidor:porta" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"ws://ser vidor",
         R"(URL do servidor "ws://ser vidor" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"ws://\"x\"\\\n",
         R"(URL do servidor "ws://\"x\"\\\n" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"ws://[fd00::5",
         R"(URL do servidor "ws://[fd00::5" inválida: use ws://host:porta ou wss://host[/caminho])"},
        {"https://ana:s3nha@servidor",
         R"(URL do servidor "https://***@servidor" inválida: use ws://host:porta ou wss://host[/caminho])"},
    };
    for (const auto& c : casos) {
        auto u = hub::normalizarURL(c.digitada);
        ASSERT_FALSE(u) << c.digitada;
        EXPECT_EQ(u.error().mensagem(), c.mensagem);
    }
}

TEST(AnalisarURL, PartesParaDiscar) {
    struct Caso {
        const char* url;
        const char* nome;
        const char* porta;
    };
    const Caso casos[] = {
        {"wss://servidor:8443/agente", "servidor", "8443"},
        {"ws://servidor/agente", "servidor", ""},
        {"wss://[fd00::5]:8443/agente", "fd00::5", "8443"},
        {"wss://[::1]/agente", "::1", ""},
        {"wss://:8443/agente", "", "8443"},
    };
    for (const auto& c : casos) {
        auto u = hub::analisarURL(c.url);
        ASSERT_TRUE(u) << c.url;
        EXPECT_EQ(u->nome(), c.nome) << c.url;
        EXPECT_EQ(u->porta(), c.porta) << c.url;
        EXPECT_EQ(u->texto(), c.url);
    }
}

// A user and password in a server address never reach a log line or a screen: the one function that
// shows addresses hides them, whatever else the text holds.
TEST(URLSemCredenciais, EscondeUsuarioESenha) {
    struct Caso {
        const char* url;
        const char* mostrada;
    };
    const Caso casos[] = {
        {"wss://ana:s3nha@servidor:8443/agente", "wss://***@servidor:8443/agente"},
        {"ws://token@10.0.0.5/agente?a=1", "ws://***@10.0.0.5/agente?a=1"},
        {"wss://a@b:c@servidor/x", "wss://***@servidor/x"},
        {"wss://ana:s?n#a@servidor/x", "wss://***@servidor/x"},
        {"wss://servidor/caminho@com-arroba", "wss://servidor/caminho@com-arroba"},
        {"wss://[fd00::5]:8443/agente", "wss://[fd00::5]:8443/agente"},
        {"wss://ana:senha@servidor", "wss://***@servidor"},
        {"servidor sem esquema@x", "servidor sem esquema@x"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(hub::urlSemCredenciais(c.url), c.mostrada) << c.url;
}
