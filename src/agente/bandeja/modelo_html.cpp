#include "agente/bandeja/modelo_html.hpp"

#include <algorithm>

#include "nucleo/formatacao.hpp"

namespace agente {

std::string escaparHTML(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&#34;";
                break;
            case '\'':
                r += "&#39;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

nucleo::Resultado<ModeloHTML> ModeloHTML::analisar(std::string_view texto,
                                                   std::span<const std::string_view> campos) {
    ModeloHTML modelo;
    while (true) {
        const auto abre = texto.find("{{");
        const std::string_view literal = texto.substr(0, abre);
        if (literal.find("}}") != std::string_view::npos)
            return nucleo::falha(nucleo::Erro("modelo da página com }} sem {{ correspondente"));
        if (abre == std::string_view::npos) {
            modelo.trechos_.push_back({std::string(literal), semCampo});
            return modelo;
        }
        const auto fecha = texto.find("}}", abre + 2);
        if (fecha == std::string_view::npos)
            return nucleo::falha(nucleo::Erro("modelo da página com {{ sem }} correspondente"));
        const std::string_view nome = texto.substr(abre + 2, fecha - abre - 2);
        const auto campo = std::ranges::find(campos, nome);
        if (campo == campos.end())
            return nucleo::falha(nucleo::erroF("modelo da página com campo desconhecido %q", nome));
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
        r += v.marcacaoConfiavel ? std::string(v.conteudo) : escaparHTML(v.conteudo);
    }
    return r;
}

}  // namespace agente
