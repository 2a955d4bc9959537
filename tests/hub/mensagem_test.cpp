#include "hub/mensagem.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

using hub::Mensagem;
using hub::TipoMensagem;

TEST(Mensagem, CodificacaoExata) {
    struct Caso {
        const char* nome;
        Mensagem m;
        std::string esperado;
    };
    const Caso casos[] = {
        {"saudacao", {.Tipo = TipoMensagem::ola, .Token = "tk-1"}, "{\"tipo\":\"ola\",\"token\":\"tk-1\"}\n"},
        {"falha de captura",
         {.Tipo = TipoMensagem::erro, .PedidoID = "p1", .Codigo = "falha_captura"},
         "{\"tipo\":\"erro\",\"pedido_id\":\"p1\",\"codigo\":\"falha_captura\"}\n"},
        {"captura com dpi inteiro",
         {.Tipo = TipoMensagem::captura, .PedidoID = "p2", .ImagemPNG = "iVBO", .DPI = 500},
         "{\"tipo\":\"captura\",\"pedido_id\":\"p2\",\"imagem_png\":\"iVBO\",\"dpi\":500}\n"},
        {"dpi fracionario",
         {.Tipo = TipoMensagem::captura, .DPI = 500.38},
         "{\"tipo\":\"captura\",\"dpi\":500.38}\n"},
        {"dpi zero omitido",
         {.Tipo = TipoMensagem::captura, .PedidoID = "p3", .ImagemPNG = "AA==", .DPI = 0},
         "{\"tipo\":\"captura\",\"pedido_id\":\"p3\",\"imagem_png\":\"AA==\"}\n"},
        {"pareamento",
         {.Tipo = TipoMensagem::parear, .NomePC = "posto-1", .IPLocal = "10.0.0.7"},
         "{\"tipo\":\"parear\",\"nome_pc\":\"posto-1\",\"ip_local\":\"10.0.0.7\"}\n"},
        {"tipo vazio escrito", {}, "{\"tipo\":\"\"}\n"},
        {"todos os campos na ordem",
         {TipoMensagem::desconhecido, "t", "k", "p", "i", 1.5, "c", "n", "ip"},
         "{\"tipo\":\"t\",\"token\":\"k\",\"pedido_id\":\"p\",\"imagem_png\":\"i\",\"dpi\":1.5,\"codigo\":"
         "\"c\","
         "\"nome_pc\":\"n\",\"ip_local\":\"ip\"}\n"},
        {"escapes seguros",
         {.Tipo = TipoMensagem::ola, .Token = "<a&b>\""},
         "{\"tipo\":\"ola\",\"token\":\"\\u003ca\\u0026b\\u003e\\\"\"}\n"},
    };
    for (const auto& c : casos) {
        auto texto = hub::codificar(c.m);
        ASSERT_TRUE(texto) << c.nome;
        EXPECT_EQ(*texto, c.esperado) << c.nome;
    }
}

TEST(Mensagem, ResolucaoNaoFinitaNaoTemForma) {
    EXPECT_FALSE(
        hub::codificar({.Tipo = TipoMensagem::captura, .DPI = std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_FALSE(
        hub::codificar({.Tipo = TipoMensagem::captura, .DPI = std::numeric_limits<double>::infinity()}));
}

TEST(Mensagem, LeituraEmRegistroNovo) {
    struct Caso {
        std::string json;
        Mensagem esperada;
    };
    const Caso casos[] = {
        {R"({"tipo":"capturar","pedido_id":"abc"})", {.Tipo = TipoMensagem::capturar, .PedidoID = "abc"}},
        {R"({"tipo":"codigo","codigo":"123456","desconhecida":[1,{"x":2}]})",
         {.Tipo = TipoMensagem::codigo, .Codigo = "123456"}},
        {R"({"tipo":"pareado","token":"t"})"
         "\n",
         {.Tipo = TipoMensagem::pareado, .Token = "t"}},
        {R"({"dpi":500})", {.DPI = 500}},
        {R"({"dpi":500.5,"tipo":null})", {.DPI = 500.5}},
        {R"({})", {}},
        {R"({"tipo":"a","tipo":"b"})", {.TipoDesconhecido = "b"}},
        {R"({"nome_pc":"a\u00e7\u00e3o","ip_local":"::1"})", {.NomePC = "ação", .IPLocal = "::1"}},
    };
    for (const auto& c : casos) {
        auto m = hub::decodificar(c.json);
        ASSERT_TRUE(m) << c.json << ": " << m.error().mensagem();
        EXPECT_EQ(*m, c.esperada) << c.json;
    }
}

TEST(Mensagem, FormasQueNaoSaoORegistro) {
    for (const char* json : {
             R"({"tipo":"capturar","pedido_id":123})",
             R"({"tipo":1})",
             R"({"dpi":"500"})",
             R"({"token":true})",
             R"({"codigo":{"a":1}})",
             R"(["tipo","ola"])",
             R"("ola")",
             "null",
             "",
             R"({"tipo":"ola"} x)",
             R"({"tipo":"ola")",
         }) {
        EXPECT_FALSE(hub::decodificar(json)) << json;
    }
}

TEST(Mensagem, IdaEVolta) {
    const Mensagem m{TipoMensagem::captura, "", "tk", "p-9", "iVBORw0KGgo=", 508.0, "c", "pc", "192.168.0.2"};
    auto texto = hub::codificar(m);
    ASSERT_TRUE(texto);
    auto lida = hub::decodificar(*texto);
    ASSERT_TRUE(lida);
    EXPECT_EQ(*lida, m);
}

TEST(Mensagem, CadaTipoPelaSuaPalavra) {
    const std::pair<TipoMensagem, std::string> tipos[] = {
        {TipoMensagem::ola, "ola"},           {TipoMensagem::parear, "parear"},
        {TipoMensagem::codigo, "codigo"},     {TipoMensagem::pareado, "pareado"},
        {TipoMensagem::capturar, "capturar"}, {TipoMensagem::captura, "captura"},
        {TipoMensagem::erro, "erro"},
    };
    for (const auto& [tipo, palavra] : tipos) {
        const std::string json = "{\"tipo\":\"" + palavra + "\"}\n";
        const auto escrita = hub::codificar({.Tipo = tipo});
        ASSERT_TRUE(escrita) << palavra;
        EXPECT_EQ(*escrita, json);
        const auto lida = hub::decodificar(json);
        ASSERT_TRUE(lida) << palavra;
        EXPECT_EQ(*lida, Mensagem{.Tipo = tipo}) << palavra;
    }
}

TEST(Mensagem, TipoDesconhecidoLidoComoVeioEEscritoDeVolta) {
    struct Caso {
        std::string json;
        Mensagem esperada;
        std::string reescrita;
    };
    const Caso casos[] = {
        {R"({"tipo":"cancelar","pedido_id":"p1"})",
         {.TipoDesconhecido = "cancelar", .PedidoID = "p1"},
         R"({"tipo":"cancelar","pedido_id":"p1"})"},
        {R"({"tipo":"Capturar"})", {.TipoDesconhecido = "Capturar"}, R"({"tipo":"Capturar"})"},
        {R"({"tipo":"capturar "})", {.TipoDesconhecido = "capturar "}, R"({"tipo":"capturar "})"},
        {R"({"tipo":""})", {}, R"({"tipo":""})"},
        {R"({"tipo":"novo","tipo":"captura"})", {.Tipo = TipoMensagem::captura}, R"({"tipo":"captura"})"},
        {R"({"tipo":"captura","tipo":"novo"})", {.TipoDesconhecido = "novo"}, R"({"tipo":"novo"})"},
    };
    for (const auto& c : casos) {
        const auto lida = hub::decodificar(c.json);
        ASSERT_TRUE(lida) << c.json << ": " << lida.error().mensagem();
        EXPECT_EQ(*lida, c.esperada) << c.json;
        const auto escrita = hub::codificar(*lida);
        ASSERT_TRUE(escrita) << c.json;
        EXPECT_EQ(*escrita, c.reescrita + "\n") << c.json;
    }
}

TEST(Mensagem, NotaDaCapturaDepoisDoDPI) {
    const Mensagem m{.Tipo = TipoMensagem::captura,
                     .PedidoID = "p7",
                     .ImagemPNG = "iVBO",
                     .DPI = 500,
                     .Qualidade = 82,
                     .Minucias = 41,
                     .Leitor = "Virtual|dev0"};
    const auto texto = hub::codificar(m);
    ASSERT_TRUE(texto);
    EXPECT_EQ(
        *texto,
        "{\"tipo\":\"captura\",\"pedido_id\":\"p7\",\"imagem_png\":\"iVBO\",\"dpi\":500,\"qualidade\":82,"
        "\"minucias\":41,\"leitor\":\"Virtual|dev0\"}\n");
    const auto lida = hub::decodificar(*texto);
    ASSERT_TRUE(lida);
    EXPECT_EQ(*lida, m);
}

TEST(Mensagem, QualidadeMinimaDoPedido) {
    struct Caso {
        const char* json;
        std::optional<int> minimo;
    };
    const Caso casos[] = {
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":60})", 60},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":0})", 0},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":100})", 100},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":72.5})", 73},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":6e1})", 60},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":-1})", std::nullopt},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":100.5})", std::nullopt},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":1e300})", std::nullopt},
        {R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":null})", std::nullopt},
        {R"({"tipo":"capturar","pedido_id":"a"})", std::nullopt},
    };
    for (const auto& c : casos) {
        const auto m = hub::decodificar(c.json);
        ASSERT_TRUE(m) << c.json << ": " << m.error().mensagem();
        EXPECT_EQ(m->PedidoID, "a") << c.json;
        EXPECT_EQ(m->QualidadeMinima, c.minimo) << c.json;
    }
}

TEST(Mensagem, NovasChavesDeOutroTipoNaoSaoORegistro) {
    for (const char* json : {
             R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":"60"})",
             R"({"tipo":"capturar","pedido_id":"a","qualidade_minima":true})",
             R"({"qualidade":82.5})",
             R"({"qualidade":1e12})",
             R"({"minucias":"41"})",
             R"({"leitor":7})",
         }) {
        EXPECT_FALSE(hub::decodificar(json)) << json;
    }
}
