/*
 * Turns a station state into an icon colour and a short text. The colour and wording follow from
 * the situation; texts that carry an error or a detail, whose length is open, are shortened.
 * Length is counted in code points, not bytes, so a cut never splits an accented letter's
 * encoding.
 */
#include "agente/bandeja/aparencia_bandeja.hpp"

#include "nucleo/utf.hpp"

namespace agente {
namespace {

// A six-character code in two groups of three, easier to read out and type.
std::string codigoAgrupado(const std::string& codigo) {
    // "ABC123" becomes "ABC 123"; a code of another length, an empty one included, is returned
    // unchanged.
    if (codigo.size() != 6) return codigo;
    return codigo.substr(0, 3) + " " + codigo.substr(3);
}

}  // namespace

std::string encurtar(std::string_view texto) {
    size_t caracteres = 0;
    size_t fimDosPrimeiros = 0;  // byte position after the first limite - 1 characters
    for (size_t pos = 0; pos < texto.size(); ++caracteres) {
        // Marks where the 127th character begins. A text of 130 characters is cut there to 126 and
        // gets "…", 127 in all; at exactly 127 the mark is set but not used.
        if (caracteres == limiteTextoBandeja - 1) fimDosPrimeiros = pos;
        pos += nucleo::decodificarRunaUTF8(texto.substr(pos)).second;
    }
    if (caracteres <= limiteTextoBandeja) return std::string(texto);
    return std::string(texto.substr(0, fimDosPrimeiros)) + "…";
}

Aparencia aparencia(const Estado& e) {
    switch (e.Situacao) {
        case SituacaoPosto::online:
            if (e.UltimoErroLeitura.empty()) return {"verde", "Online: pronto para ler digitais"};
            return {"amarelo", encurtar("Online, mas a última leitura falhou: " + e.UltimoErroLeitura)};
        case SituacaoPosto::iniciando:
            return {"amarelo", "Iniciando..."};
        case SituacaoPosto::conectando:
            return {"amarelo", encurtar("Conectando ao Tavrino: " + e.Detalhe)};
        case SituacaoPosto::aguardandoVinculo:
            return {"amarelo", "Aguardando vínculo: código " + codigoAgrupado(e.Codigo)};
        case SituacaoPosto::servicoParado:
            return {"vermelho", "O serviço do conector está parado: clique aqui > Diagnóstico"};
        // These share the red fallback after the switch, which also serves a value outside the
        // enumeration.
        case SituacaoPosto::semConfiguracao:
        case SituacaoPosto::erro:
        case SituacaoPosto::desconhecida:
            break;
    }
    return {"vermelho", encurtar("Parado: " + e.Detalhe)};
}

}  // namespace agente
