/*
 * Splits a template once into pieces, each a literal and the index of the field after it, then
 * fills it by walking those pieces. Malformed markers and unknown names are refused while parsing,
 * so filling has no error to report and relies on receiving a value for every index.
 */
#include "agente/bandeja/modelo_html.hpp"

#include <algorithm>

#include "nucleo/formatacao.hpp"
#include "nucleo/html.hpp"

namespace agente {

nucleo::Resultado<ModeloHTML> ModeloHTML::analisar(std::string_view texto,
                                                   std::span<const std::string_view> campos) {
    ModeloHTML modelo;
    while (true) {
        const auto abre = texto.find("{{");
        const std::string_view literal = texto.substr(0, abre);
        // Only the text before the next {{ is searched, so the }} that closes a field is not taken
        // for a stray one.
        if (literal.find("}}") != std::string_view::npos)
            return nucleo::falha(nucleo::Erro("modelo da página com }} sem {{ correspondente"));
        if (abre == std::string_view::npos) {
            modelo.trechos_.push_back({std::string(literal), semCampo});
            return modelo;
        }
        const auto fecha = texto.find("}}", abre + 2);
        if (fecha == std::string_view::npos)
            return nucleo::falha(nucleo::Erro("modelo da página com {{ sem }} correspondente"));
        // The name is matched exactly, spaces included: "{{ Logo }}" does not find the field
        // "Logo".
        const std::string_view nome = texto.substr(abre + 2, fecha - abre - 2);
        const auto campo = std::ranges::find(campos, nome);
        if (campo == campos.end())
            return nucleo::falha(nucleo::erroF("modelo da página com campo desconhecido %q", nome));
        // With the fields Logo and Versao, "a{{Versao}}b" becomes "a" with index 1, then "b" with
        // semCampo.
        modelo.trechos_.push_back({std::string(literal), static_cast<std::size_t>(campo - campos.begin())});
        texto.remove_prefix(fecha + 2);
    }
}

std::string ModeloHTML::preencher(std::span<const ValorHTML> valores) const {
    std::string r;
    for (const Trecho& t : trechos_) {
        r += t.literal;
        if (t.campo == semCampo) continue;
        const ValorHTML& v = valores[t.campo];
        r += v.marcacaoConfiavel ? std::string(v.conteudo) : nucleo::escaparHTML(v.conteudo);
    }
    return r;
}

}  // namespace agente
