#include "agente/config/arquivo_posto.hpp"

#include <gtest/gtest.h>

using agente::ArquivoPosto;

TEST(ArquivoPosto, FormaEscrita) {
    const ArquivoPosto a{"wss://s/a<b>", {0x00, 0xff, 0x10, 0x20}};
    EXPECT_EQ(agente::escreverArquivoPosto(a),
              "{\n  \"url\": \"wss://s/a\\u003cb\\u003e\",\n  \"token_cifrado\": \"AP8QIA==\"\n}");
    EXPECT_EQ(agente::escreverArquivoPosto({}), "{\n  \"url\": \"\",\n  \"token_cifrado\": \"\"\n}");
    EXPECT_EQ(agente::escreverArquivoPosto({"ws://a", {}, {}, "http://p:3128", {0x01}}),
              "{\n  \"url\": \"ws://a\",\n  \"token_cifrado\": \"\",\n  \"proxy\": \"http://p:3128\",\n  "
              "\"proxy_credenciais_cifradas\": \"AQ==\"\n}");
    // A chosen reader comes after the two members a station without one has alone.
    EXPECT_EQ(
        agente::escreverArquivoPosto({"ws://a", {}, "SecuGen Hamster Pro 20, série H58"}),
        "{\n  \"url\": \"ws://a\",\n  \"token_cifrado\": \"\",\n  \"leitor\": \"SecuGen Hamster Pro 20, "
        "série H58\"\n}");
    // Both together: the reader first, then the proxy.
    EXPECT_EQ(agente::escreverArquivoPosto({"ws://a", {}, "L 1", "http://p:3128", {0x01}}),
              "{\n  \"url\": \"ws://a\",\n  \"token_cifrado\": \"\",\n  \"leitor\": \"L 1\",\n  "
              "\"proxy\": \"http://p:3128\",\n  \"proxy_credenciais_cifradas\": \"AQ==\"\n}");
}

TEST(ArquivoPosto, Leitura) {
    struct Caso {
        std::string texto;
        std::optional<ArquivoPosto> esperado;
    };
    const Caso casos[] = {
        {R"({"url": "ws://a", "token_cifrado": "AP8QIA=="})",
         ArquivoPosto{"ws://a", {0x00, 0xff, 0x10, 0x20}}},
        {R"({"URL": "ws://a", "Token_Cifrado": null, "outra": [1]})", ArquivoPosto{"ws://a", {}}},
        {R"({"url": "ws://a", "url": "ws://b", "token_cifrado": ""})", ArquivoPosto{"ws://b", {}}},
        {R"({})", ArquivoPosto{}},
        {R"({"url": "ws://a", "PROXY": "http://p:1", "proxy_credenciais_cifradas": "AQ=="})",
         ArquivoPosto{"ws://a", {}, {}, "http://p:1", {0x01}}},
        {R"({"proxy": "http://p:1", "proxy_credenciais_cifradas": "AQ="})", std::nullopt},
        {R"({"proxy": 3128})", std::nullopt},
        {R"({"url": "ws://a", "Leitor": "X Y, série 1"})", ArquivoPosto{"ws://a", {}, "X Y, série 1"}},
        {R"({"leitor": 2})", std::nullopt},
        {R"({"leitor": "L", "proxy": "http://p:1", "proxy_credenciais_cifradas": ""})",
         ArquivoPosto{"", {}, "L", "http://p:1", {}}},
        {R"({"url": "ws://a", "token_cifrado": "AP8QI"})", std::nullopt},
        {R"({"token_cifrado": "não é base64"})", std::nullopt},
        {R"({"url": 5})", std::nullopt},
        {R"(["url"])", std::nullopt},
        {R"({"url": "ws://a"} {})", std::nullopt},
        {"{\"url\": \"ws://\xff\"}", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(agente::lerArquivoPosto(c.texto), c.esperado) << c.texto;
}

TEST(ArquivoPosto, OQueSeEscreveSeLeDeVolta) {
    std::vector<std::uint8_t> todosOsBytes;
    for (int b = 0; b < 256; ++b)
        todosOsBytes.push_back(static_cast<std::uint8_t>(b));
    for (const ArquivoPosto& a :
         {ArquivoPosto{}, ArquivoPosto{" ws://ação\n\"&\" ", todosOsBytes}, ArquivoPosto{"wss://s", {1}},
          ArquivoPosto{"", {1, 2}}, ArquivoPosto{"wss://s", {1}, {}, "http://p:3128", todosOsBytes},
          ArquivoPosto{"wss://s", {1}, "Fab \"M\" <1>, USB\\VID_1&PID_2\\3"},
          ArquivoPosto{"wss://s", {1}, "L", "http://p:3128", todosOsBytes}}) {
        EXPECT_EQ(agente::lerArquivoPosto(agente::escreverArquivoPosto(a)), a) << a.url;
    }
}

// The station's minimum grade comes last and only when set; a value that is not a whole grade from 1 to
// 100 reads as none, leaving the rest of the file readable.
TEST(ArquivoPosto, QualidadeMinima) {
    const ArquivoPosto comMinima{"ws://a", {0x01}, {}, {}, {}, 70};
    const std::string escrito = agente::escreverArquivoPosto(comMinima);
    EXPECT_EQ(escrito,
              "{\n  \"url\": \"ws://a\",\n  \"token_cifrado\": \"AQ==\",\n  \"qualidade_minima\": 70\n}");
    EXPECT_EQ(agente::lerArquivoPosto(escrito), comMinima);
    struct Caso {
        const char* valor;
        std::optional<int> lida;
    };
    const Caso casos[] = {
        {"1", 1},   {"100", 100}, {"70.0", 70},   {"\"\"", std::nullopt}, {"0", {}},    {"101", {}},
        {"-3", {}}, {"70.5", {}}, {"\"70\"", {}}, {"null", {}},           {"true", {}}, {"1e300", {}},
    };
    for (const auto& c : casos) {
        const std::string texto =
            std::string(R"({"url": "ws://a", "token_cifrado": "AQ==", "QUALIDADE_MINIMA": )") + c.valor + "}";
        const auto lido = agente::lerArquivoPosto(texto);
        ASSERT_TRUE(lido) << texto;
        EXPECT_EQ(lido->qualidadeMinima, c.lida) << texto;
        EXPECT_EQ(lido->tokenCifrado, std::vector<std::uint8_t>{0x01}) << texto;
    }
}
