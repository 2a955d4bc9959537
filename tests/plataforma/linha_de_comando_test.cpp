#include "plataforma/comum/linha_de_comando.hpp"

#include <gtest/gtest.h>

using plataforma::juntarArgs;

TEST(JuntarArgs, CitacaoQueOSistemaDesfaz) {
    struct Caso {
        std::vector<std::string> args;
        std::string esperado;
    };
    const Caso casos[] = {
        {{"capturar", "C:\\Fotos\\dedo 1.png"}, R"(capturar "C:\Fotos\dedo 1.png")"},
        {{"a\"b"}, R"("a\"b")"},
        {{"diagnosticar"}, "diagnosticar"},
        {{"x", "", "y"}, R"(x "" y)"},
        {{"-url", "C:\\Dados\\"}, R"(-url C:\Dados\)"},
        {{"C:\\Meus Dados\\"}, R"("C:\Meus Dados\\")"},
        {{"a\\\"b c"}, R"("a\\\"b c")"},
        {{"tab\tdentro"}, "\"tab\tdentro\""},
        {{"ação", "x y"}, "ação \"x y\""},
        {{}, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(juntarArgs(c.args), c.esperado);
}
