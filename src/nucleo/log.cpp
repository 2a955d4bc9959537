#include "nucleo/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

#include "nucleo/tempo.hpp"
#include "nucleo/utf.hpp"

namespace nucleo {
namespace {

std::mutex& travaLog() {
    static std::mutex m;
    return m;
}

DestinoLog& destinoAtual() {
    static DestinoLog d;
    return d;
}

// Invisible characters that change how the text around them is shown: the bidirectional marks,
// embeddings, overrides and isolates (which can make a line read backwards), zero-width characters, the
// byte order mark and the tag characters. None of them belongs in a log line.
bool caractereDeFormato(char32_t r) {
    return r == 0x00AD || r == 0x061C || r == 0x180E || (r >= 0x200B && r <= 0x200F) ||
           (r >= 0x202A && r <= 0x202E) || (r >= 0x2060 && r <= 0x2064) || (r >= 0x2066 && r <= 0x206F) ||
           r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB) || r == 0xE0001 || (r >= 0xE0020 && r <= 0xE007F);
}

// The message as one line that a terminal shows as plain text: line breaks, escape sequences and the
// other control characters (C0, DEL and C1) that may come from outside (a server's request id, a URL,
// an error text) are written as \n, \r, \t or \xHH, and the format characters above as \uHHHH
// (\UHHHHHHHH beyond the first plane). A single line break at the end is the line's own.
std::string linhaUnica(std::string_view mensagem) {
    if (mensagem.ends_with('\n')) mensagem.remove_suffix(1);
    std::string linha;
    linha.reserve(mensagem.size() + 1);
    for (std::size_t i = 0; i < mensagem.size(); ++i) {
        const auto c = static_cast<unsigned char>(mensagem[i]);
        if (c >= 0x80) {
            const auto [runa, tamanho] = decodificarRunaUTF8(mensagem.substr(i));
            // C1 controls are U+0080..U+009F, two bytes in UTF-8: 0xC2 then 0x80..0x9F.
            if (runa >= 0x80 && runa <= 0x9F && tamanho == 2) {
                linha += formatar("\\x%02x", static_cast<unsigned>(runa));
                ++i;
            } else if (caractereDeFormato(runa)) {
                linha += formatar(runa > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(runa));
                i += tamanho - 1;
            } else {
                linha += mensagem.substr(i, tamanho);
                i += tamanho - 1;
            }
        } else if (c >= 0x20 && c != 0x7F) {
            linha += static_cast<char>(c);
        } else if (c == '\n') {
            linha += "\\n";
        } else if (c == '\r') {
            linha += "\\r";
        } else if (c == '\t') {
            linha += "\\t";
        } else {
            linha += formatar("\\x%02x", static_cast<unsigned>(c));
        }
    }
    linha += '\n';
    return linha;
}

}  // namespace

void definirDestinoLog(DestinoLog destino) {
    std::lock_guard<std::mutex> g(travaLog());
    destinoAtual() = std::move(destino);
}

void escreverNoErroPadrao(std::string_view linha) {
    std::fwrite(linha.data(), 1, linha.size(), stderr);
    std::fflush(stderr);
}

void registrarLinha(std::string_view mensagem) {
    std::string linha = textoDataHoraLog(std::chrono::system_clock::now());
    linha += ' ';
    linha += linhaUnica(mensagem);
    std::lock_guard<std::mutex> g(travaLog());
    if (destinoAtual()) {
        destinoAtual()(linha);
        return;
    }
    escreverNoErroPadrao(linha);
}

}  // namespace nucleo
