/*
 * Checks the small page template in its two steps: analisar parses the text against a list of
 * allowed field names and reports bad templates as errors, then preencher puts the values in.
 * Values marked as markup go in unchanged and the others are HTML-escaped.
 */
#include "agente/bandeja/modelo_html.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

// The order matters: preencher takes its values by position, so the first is Logo and the second
// Versao.
constexpr std::array<std::string_view, 2> campos{"Logo", "Versao"};

TEST(ModeloHTML, PreencheTextoEscapadoEMarcacaoConfiavel) {
    auto m = agente::ModeloHTML::analisar("<a>{{Logo}}</a><p title=\"{{Versao}}\">v {{Versao}}</p>", campos);
    ASSERT_TRUE(m) << m.error().mensagem();
    // The flag true inserts the text as it is; false escapes it, quotes included, because Versao
    // also stands inside an attribute.
    const std::array<agente::ValorHTML, 2> valores{agente::ValorHTML{"<svg a=\"1\"/>", true},
                                                   agente::ValorHTML{"1.0<b>&\"'", false}};
    EXPECT_EQ(
        m->preencher(valores),
        "<a><svg a=\"1\"/></a><p title=\"1.0&lt;b&gt;&amp;&#34;&#39;\">v 1.0&lt;b&gt;&amp;&#34;&#39;</p>");
}

TEST(ModeloHTML, ModeloSemCamposFicaIgual) {
    auto m = agente::ModeloHTML::analisar("<p>só texto</p>", campos);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->preencher({}), "<p>só texto</p>");
}

TEST(ModeloHTML, ModelosQueNaoSeLeem) {
    // Names match exactly, so spaces inside the braces make an unknown field.
    const struct {
        const char* modelo;
        const char* erro;
    } casos[] = {
        {"<p>{{Versao</p>", "modelo da página com {{ sem }} correspondente"},
        {"<p>Versao}}</p>", "modelo da página com }} sem {{ correspondente"},
        {"{{Logo}}<p>}}</p>", "modelo da página com }} sem {{ correspondente"},
        {"<p>{{Nome}}</p>", "modelo da página com campo desconhecido \"Nome\""},
        {"<p>{{ Versao }}</p>", "modelo da página com campo desconhecido \" Versao \""},
        {"<p>{{}}</p>", "modelo da página com campo desconhecido \"\""},
    };
    for (const auto& c : casos) {
        auto m = agente::ModeloHTML::analisar(c.modelo, campos);
        ASSERT_FALSE(m) << c.modelo;
        EXPECT_EQ(m.error().mensagem(), c.erro);
    }
}

}  // namespace
