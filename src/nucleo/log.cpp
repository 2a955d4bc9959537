#include "nucleo/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

#include "nucleo/tempo.hpp"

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

// The message as one line that a terminal shows as plain text: line breaks, escape sequences and the
// other control characters (C0, DEL and C1) that may come from outside (a server's request id, a URL,
// an error text) are written as \n, \r, \t or \xHH. A single line break at the end is the line's own.
std::string linhaUnica(std::string_view mensagem) {
    if (mensagem.ends_with('\n')) mensagem.remove_suffix(1);
    std::string linha;
    linha.reserve(mensagem.size() + 1);
    for (std::size_t i = 0; i < mensagem.size(); ++i) {
        const auto c = static_cast<unsigned char>(mensagem[i]);
        // C1 controls are U+0080..U+009F, two bytes in UTF-8: 0xC2 then 0x80..0x9F.
        const bool c1 = c == 0xC2 && i + 1 < mensagem.size() &&
                        (static_cast<unsigned char>(mensagem[i + 1]) & 0xE0) == 0x80;
        if (c >= 0x20 && c != 0x7F && !c1) {
            linha += static_cast<char>(c);
        } else if (c == '\n') {
            linha += "\\n";
        } else if (c == '\r') {
            linha += "\\r";
        } else if (c == '\t') {
            linha += "\\t";
        } else {
            const unsigned valor = c1 ? static_cast<unsigned char>(mensagem[++i]) : c;
            linha += formatar("\\x%02x", valor);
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
