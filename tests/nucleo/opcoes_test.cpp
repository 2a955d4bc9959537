#include "nucleo/opcoes.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace nucleo;

namespace {

// The options of the `diagnosticar` and `comparar` commands, on one set.
struct Conjunto {
    std::ostringstream erros;
    ConjuntoOpcoes opcoes{"teste", erros};
    bool& leitura = opcoes.sinalizador("leitura", false, "pede o dedo e faz uma leitura de teste");
    std::string& url = opcoes.texto("url", "", "URL do servidor (padrão: configuração salva)");
    double& dpi = opcoes.real("dpi", 500, "resolução das imagens");
};

const char* const kListagem =
    "Usage of teste:\n"
    "  -dpi float\n"
    "    \tresolução das imagens (default 500)\n"
    "  -leitura\n"
    "    \tpede o dedo e faz uma leitura de teste\n"
    "  -url string\n"
    "    \tURL do servidor (padrão: configuração salva)\n";

}  // namespace

TEST(Opcoes, FormasAceitas) {
    struct Caso {
        std::vector<std::string> args;
        bool leitura;
        std::string url;
        double dpi;
        std::vector<std::string> restantes;
    };
    const Caso casos[] = {
        {{}, false, "", 500, {}},
        {{"-leitura"}, true, "", 500, {}},
        {{"--leitura=false"}, false, "", 500, {}},
        {{"-leitura=1", "a.png"}, true, "", 500, {"a.png"}},
        {{"-url", "ws://h:1"}, false, "ws://h:1", 500, {}},
        {{"--url=wss://x/y=z"}, false, "wss://x/y=z", 500, {}},
        {{"-url", "-leitura"}, false, "-leitura", 500, {}},
        {{"-dpi", "569", "a", "b"}, false, "", 569, {"a", "b"}},
        {{"-dpi=19.9"}, false, "", 19.9, {}},
        {{"a", "-leitura"}, false, "", 500, {"a", "-leitura"}},
        {{"--", "-leitura"}, false, "", 500, {"-leitura"}},
        {{"-", "x"}, false, "", 500, {"-", "x"}},
    };
    for (const auto& c : casos) {
        Conjunto k;
        ASSERT_TRUE(k.opcoes.analisar(c.args).has_value()) << k.erros.str();
        EXPECT_EQ(k.leitura, c.leitura);
        EXPECT_EQ(k.url, c.url);
        EXPECT_EQ(k.dpi, c.dpi);
        EXPECT_EQ(k.opcoes.argumentos(), c.restantes);
        EXPECT_EQ(k.erros.str(), "");
    }
}

TEST(Opcoes, ErrosComMensagemEListagem) {
    struct Caso {
        std::vector<std::string> args;
        std::string erro;
    };
    const Caso casos[] = {
        {{"-x"}, "flag provided but not defined: -x"},
        {{"--nada=1"}, "flag provided but not defined: -nada"},
        {{"-url"}, "flag needs an argument: -url"},
        {{"-dpi", "abc"}, "invalid value \"abc\" for flag -dpi: parse error"},
        {{"-dpi", "1e999"}, "invalid value \"1e999\" for flag -dpi: value out of range"},
        {{"-leitura=talvez"},
         "invalid boolean value \"talvez\" for -leitura: strconv.ParseBool: parsing \"talvez\": invalid "
         "syntax"},
        {{"---url"}, "bad flag syntax: ---url"},
        {{"-=x"}, "bad flag syntax: -=x"},
    };
    for (const auto& c : casos) {
        Conjunto k;
        const auto r = k.opcoes.analisar(c.args);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().mensagem(), c.erro);
        EXPECT_EQ(k.erros.str(), c.erro + "\n" + kListagem);
    }
}

TEST(Opcoes, AjudaPedida) {
    for (const char* pedido : {"-h", "-help", "--help"}) {
        Conjunto k;
        const auto r = k.opcoes.analisar({pedido});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), errAjudaPedida());
        EXPECT_EQ(r.error().mensagem(), "flag: help requested");
        EXPECT_EQ(k.erros.str(), kListagem);
    }
}

TEST(Opcoes, ListagemComPadraoDeTextoENomeCurto) {
    std::ostringstream erros;
    ConjuntoOpcoes opcoes("conectar", erros);
    opcoes.texto("url", "ws://localhost:8080", "endereço");
    opcoes.sinalizador("v", false, "detalhes\nem duas linhas");
    opcoes.imprimirUso();
    EXPECT_EQ(erros.str(),
              "Usage of conectar:\n"
              "  -url string\n"
              "    \tendereço (default \"ws://localhost:8080\")\n"
              "  -v\tdetalhes\n"
              "    \tem duas linhas\n");
}

// An option given with an empty value is told apart from one not given at all.
TEST(Opcoes, QuaisForamDadas) {
    struct Caso {
        std::vector<std::string> args;
        bool url;
        bool leitura;
    };
    const Caso casos[] = {
        {{}, false, false},
        {{"-url", ""}, true, false},
        {{"--url="}, true, false},
        {{"-leitura", "-url", "ws://a"}, true, true},
        {{"x", "-url", "ws://a"}, false, false},
    };
    for (const auto& c : casos) {
        Conjunto o;
        ASSERT_TRUE(o.opcoes.analisar(c.args).has_value());
        EXPECT_EQ(o.opcoes.foiDada("url"), c.url) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.opcoes.foiDada("leitura"), c.leitura) << ::testing::PrintToString(c.args);
        EXPECT_FALSE(o.opcoes.foiDada("dpi"));
        EXPECT_FALSE(o.opcoes.foiDada("inexistente"));
    }
}
