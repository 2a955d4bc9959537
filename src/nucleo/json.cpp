#include "nucleo/json.hpp"

#include <array>

#include "nucleo/numeros.hpp"
#include "nucleo/utf.hpp"

namespace nucleo {
namespace {

const char* escapeCurto(char32_t runa) {
    switch (runa) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        default:
            return nullptr;
    }
}

// Bytes copied as they are: printable ASCII but for quotes, backslashes and the three web-unsafe ones.
constexpr auto asciiSemEscape = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c <= 0x7f; ++c)
        t[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
    return t;
}();

// Appends the quoted, escaped form of `s` to `r`.
void acrescentarTextoJSON(std::string& r, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    r.reserve(r.size() + s.size() + 2);
    r += '"';
    while (!s.empty()) {
        // Runs of ASCII that need no escape (all of a base64 image, say) are copied whole.
        std::size_t simples = 0;
        while (simples < s.size() && asciiSemEscape[static_cast<unsigned char>(s[simples])])
            ++simples;
        if (simples > 0) {
            r.append(s.substr(0, simples));
            s.remove_prefix(simples);
            continue;
        }
        const auto [runa, tamanho] = decodificarRunaUTF8(s);
        const bool escapeUnicode =
            runa < 0x20 || runa == '<' || runa == '>' || runa == '&' || runa == 0x2028 || runa == 0x2029;
        if (const char* curto = escapeCurto(runa)) {
            r += curto;
        } else if (escapeUnicode) {
            r += "\\u";
            for (int desloc = 12; desloc >= 0; desloc -= 4)
                r += kHex[(runa >> desloc) & 0xF];
        } else if (runa == kRunaInvalida && tamanho == 1) {
            r += "\\ufffd";
        } else {
            r.append(s.substr(0, tamanho));
        }
        s.remove_prefix(tamanho);
    }
    r += '"';
}

}  // namespace

std::string textoJSON(std::string_view s) {
    std::string r;
    acrescentarTextoJSON(r, s);
    return r;
}

void EscritorJSON::novaLinha() {
    if (recuo_.empty()) return;
    saida_ += '\n';
    for (size_t i = 0; i < niveis_.size(); ++i)
        saida_ += recuo_;
}

void EscritorJSON::antesDeValor() {
    if (depoisDeChave_) {
        depoisDeChave_ = false;
        return;
    }
    if (niveis_.empty()) return;
    if (!niveis_.back().vazio) saida_ += ',';
    niveis_.back().vazio = false;
    novaLinha();
}

void EscritorJSON::abrir(char c) {
    antesDeValor();
    saida_ += c;
    niveis_.push_back({});
}

void EscritorJSON::fechar(char c) {
    const bool vazio = niveis_.back().vazio;
    niveis_.pop_back();
    if (!vazio) novaLinha();
    saida_ += c;
}

EscritorJSON& EscritorJSON::abrirObjeto() {
    abrir('{');
    return *this;
}
EscritorJSON& EscritorJSON::fecharObjeto() {
    fechar('}');
    return *this;
}
EscritorJSON& EscritorJSON::abrirLista() {
    abrir('[');
    return *this;
}
EscritorJSON& EscritorJSON::fecharLista() {
    fechar(']');
    return *this;
}

EscritorJSON& EscritorJSON::chave(std::string_view nome) {
    antesDeValor();
    acrescentarTextoJSON(saida_, nome);
    saida_ += recuo_.empty() ? ":" : ": ";
    depoisDeChave_ = true;
    return *this;
}

EscritorJSON& EscritorJSON::texto(std::string_view s) {
    antesDeValor();
    acrescentarTextoJSON(saida_, s);
    return *this;
}

EscritorJSON& EscritorJSON::real(double v) {
    antesDeValor();
    saida_ += textoRealJSON(v);
    return *this;
}

EscritorJSON& EscritorJSON::inteiro(std::int64_t v) {
    antesDeValor();
    saida_ += std::to_string(v);
    return *this;
}

EscritorJSON& EscritorJSON::booleano(bool v) {
    antesDeValor();
    saida_ += v ? "true" : "false";
    return *this;
}

EscritorJSON& EscritorJSON::instante(std::optional<Instante> t) {
    antesDeValor();
    saida_ += '"' + textoRFC3339(t) + '"';
    return *this;
}

EscritorJSON& EscritorJSON::nulo() {
    antesDeValor();
    saida_ += "null";
    return *this;
}

}  // namespace nucleo
