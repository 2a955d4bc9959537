/*
 * Checks how the state of a station turns into the colour and text shown in the tray. One table
 * drives encurtar alone, at the edges of its length limit; the other drives aparencia, which picks
 * a colour and a phrase from the state. The second table builds its long expected texts with
 * encurtar, so it relies on the first to pin the exact cut. Lengths are counted in characters, not
 * bytes, with a helper that walks the UTF-8.
 */
#include "agente/bandeja/aparencia_bandeja.hpp"

#include <gtest/gtest.h>

#include "nucleo/utf.hpp"

namespace {

using agente::Estado;
using agente::SituacaoPosto;

// The count is of pieces, not bytes: repetir("é", 127) gives 127 characters in 254 bytes.
std::string repetir(std::string_view pedaco, size_t vezes) {
    std::string r;
    for (size_t i = 0; i < vezes; ++i)
        r += pedaco;
    return r;
}

// Moves forward by the byte length that the decoder returns as the second value, counting one per
// step, so "é—" is five bytes but counts as 2. An empty string gives 0.
size_t caracteres(std::string_view s) {
    size_t n = 0;
    for (size_t pos = 0; pos < s.size(); ++n)
        pos += nucleo::decodificarRunaUTF8(s.substr(pos)).second;
    return n;
}

TEST(Encurtar, AteCentoEVinteESeteCaracteresFicaInteiro) {
    struct Caso {
        std::string texto;
        std::string esperado;
    };
    // The limit is 127 characters. At 128 the text keeps its first 126 and the ellipsis takes the
    // last place, so the result is again 127 long.
    const Caso casos[] = {
        {"", ""},
        {repetir("a", 127), repetir("a", 127)},
        {repetir("a", 128), repetir("a", 126) + "…"},
        {repetir("a", 300), repetir("a", 126) + "…"},
        // Characters, not bytes: two-byte and three-byte ones count as one each.
        {repetir("é", 127), repetir("é", 127)},
        {repetir("é", 128), repetir("é", 126) + "…"},
        {repetir("—", 126) + "ab", repetir("—", 126) + "…"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const std::string r = agente::encurtar(c.texto);
        EXPECT_EQ(r, c.esperado);
        EXPECT_LE(caracteres(r), agente::limiteTextoBandeja);
    }
}

TEST(Aparencia, CorETextoPorSituacao) {
    const std::string longo = repetir("x", 200);
    struct Caso {
        Estado estado;
        std::string cor;
        std::string texto;
    };
    // A code is split into two groups of three only at six characters: "123456" becomes "123 456",
    // while lengths 5 and 7 stay whole. An unknown situation named "Online" still ends up red,
    // since the text is not matched to the known one.
    const Caso casos[] = {
        {{.Situacao = SituacaoPosto::online}, "verde", "Online: pronto para ler digitais"},
        {{.Situacao = SituacaoPosto::online, .Detalhe = "ignorado"},
         "verde",
         "Online: pronto para ler digitais"},
        {{.Situacao = SituacaoPosto::online, .UltimoErroLeitura = "sem dedo"},
         "amarelo",
         "Online, mas a última leitura falhou: sem dedo"},
        {{.Situacao = SituacaoPosto::online, .UltimoErroLeitura = longo},
         "amarelo",
         agente::encurtar("Online, mas a última leitura falhou: " + longo)},
        {{.Situacao = SituacaoPosto::iniciando}, "amarelo", "Iniciando..."},
        {{.Situacao = SituacaoPosto::conectando, .Detalhe = "abrindo conexão"},
         "amarelo",
         "Conectando ao Tavrino: abrindo conexão"},
        {{.Situacao = SituacaoPosto::conectando, .Detalhe = longo},
         "amarelo",
         agente::encurtar("Conectando ao Tavrino: " + longo)},
        {{.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = "123456"},
         "amarelo",
         "Aguardando vínculo: código 123 456"},
        {{.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = "12345"},
         "amarelo",
         "Aguardando vínculo: código 12345"},
        {{.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = "1234567"},
         "amarelo",
         "Aguardando vínculo: código 1234567"},
        {{.Situacao = SituacaoPosto::aguardandoVinculo}, "amarelo", "Aguardando vínculo: código "},
        // The code is never shortened.
        {{.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = longo},
         "amarelo",
         "Aguardando vínculo: código " + longo},
        {{.Situacao = SituacaoPosto::servicoParado, .Detalhe = "pipe ausente"},
         "vermelho",
         "O serviço do conector está parado: clique aqui > Diagnóstico"},
        {{.Situacao = SituacaoPosto::semConfiguracao, .Detalhe = "sem endereço"},
         "vermelho",
         "Parado: sem endereço"},
        {{.Situacao = SituacaoPosto::erro, .Detalhe = longo},
         "vermelho",
         agente::encurtar("Parado: " + longo)},
        {{.SituacaoDesconhecida = "desconhecida", .Detalhe = "d"}, "vermelho", "Parado: d"},
        {{.SituacaoDesconhecida = "Online"}, "vermelho", "Parado: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(agente::palavraDaSituacao(c.estado)) + " / " + c.estado.Codigo);
        const auto a = agente::aparencia(c.estado);
        EXPECT_EQ(a.cor, c.cor);
        EXPECT_EQ(a.texto, c.texto);
    }
}

}  // namespace
