#include "nucleo/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>
#include <vector>

#include "nucleo/log_limitado.hpp"

using namespace nucleo;

namespace {

class LogCapturado : public ::testing::Test {
  protected:
    void SetUp() override {
        definirDestinoLog([this](std::string_view l) { linhas.emplace_back(l); });
    }
    void TearDown() override { definirDestinoLog({}); }
    std::vector<std::string> linhas;
};

}  // namespace

TEST_F(LogCapturado, DataHoraEspacoMensagemEUmaQuebra) {
    logar("conectado a %s", "wss://x");
    registrarLinha("já termina\n");
    ASSERT_EQ(linhas.size(), 2u);
    const std::regex formato(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} conectado a wss://x\n)");
    EXPECT_TRUE(std::regex_match(linhas[0], formato)) << linhas[0];
    EXPECT_TRUE(linhas[1].ends_with(" já termina\n"));
    EXPECT_FALSE(linhas[1].ends_with("\n\n"));
}

TEST_F(LogCapturado, LinhasDeVariasThreadsNuncaSeMisturam) {
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t) {
        ts.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                logar("thread %d linha %d fim", t, i);
        });
    }
    for (auto& t : ts)
        t.join();
    ASSERT_EQ(linhas.size(), 800u);
    const std::regex formato(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} thread \d linha \d+ fim\n)");
    for (const auto& l : linhas)
        ASSERT_TRUE(std::regex_match(l, formato)) << l;
}

// Text from outside never breaks a line nor reaches a terminal as a control sequence.
TEST_F(LogCapturado, CaracteresDeControleSaoEscritosComoTexto) {
    struct Caso {
        std::string mensagem, esperado;
    };
    const Caso casos[] = {
        {"pedido a\n2026/01/01 00:00:00 forjada", "pedido a\\n2026/01/01 00:00:00 forjada"},
        {"r\rt\tnul" + std::string(1, '\0') + "x", "r\\rt\\tnul\\x00x"},
        {"cor \x1b[31mvermelha\x1b[0m del\x7f", "cor \\x1b[31mvermelha\\x1b[0m del\\x7f"},
        {"c1 \xc2\x9b"
         "31m e não-c1 \xc2\xa0 ção",
         "c1 \\x9b31m e não-c1 \xc2\xa0 ção"},
        {"quebra final só uma\n", "quebra final só uma"},
        // Characters that reorder or hide the text around them: a request id that would show the line
        // backwards, zero-width and tag characters, a byte order mark; other letters stay as they are.
        {"pedido \u202egpj.exe\u202c fim", "pedido \\u202egpj.exe\\u202c fim"},
        {"iso\u2066la\u2069 m\u200farca z\u200bw bom\ufeff",
         "iso\\u2066la\\u2069 m\\u200farca z\\u200bw bom\\ufeff"},
        {"etiqueta \U000E0041 árvore 日本 😀", "etiqueta \\U000e0041 árvore 日本 😀"},
    };
    for (const auto& c : casos)
        registrarLinha(c.mensagem);
    ASSERT_EQ(linhas.size(), std::size(casos));
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        EXPECT_TRUE(linhas[i].ends_with(" " + casos[i].esperado + "\n")) << linhas[i];
        EXPECT_EQ(std::count(linhas[i].begin(), linhas[i].end(), '\n'), 1) << linhas[i];
    }
}

TEST_F(LogCapturado, LogLimitadoEscreveUmaPorIntervaloEContaAsOmitidas) {
    auto agora = LogLimitado::Relogio::time_point{};
    LogLimitado limitado(std::chrono::minutes(1), [&] { return agora; });
    for (int i = 0; i < 5; ++i)
        limitado.logar("recusa %d", i);
    agora += std::chrono::seconds(59);
    limitado.logar("recusa 5");
    agora += std::chrono::seconds(1);
    limitado.logar("recusa 6");
    limitado.logar("recusa 7");
    agora += std::chrono::minutes(1);
    limitado.logar("recusa 8");
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_TRUE(linhas[0].ends_with(" recusa 0\n")) << linhas[0];
    EXPECT_TRUE(linhas[1].ends_with(" recusa 6 (omitidas desde a linha anterior: 5)\n")) << linhas[1];
    EXPECT_TRUE(linhas[2].ends_with(" recusa 8 (omitidas desde a linha anterior: 1)\n")) << linhas[2];
}
