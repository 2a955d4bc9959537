#include "plataforma/comum/linha_de_comando.hpp"

namespace plataforma {
namespace {

std::string citarArg(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    // Backslashes are literal except before a quote: a run of them there is doubled, and one more
    // escapes the quote itself. A run before the closing quote is doubled too.
    std::string r = "\"";
    size_t barras = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++barras;
            continue;
        }
        if (c == '"') {
            r.append(barras * 2 + 1, '\\');
        } else {
            r.append(barras, '\\');
        }
        barras = 0;
        r += c;
    }
    r.append(barras * 2, '\\');
    return r + "\"";
}

}  // namespace

std::string juntarArgs(const std::vector<std::string>& args) {
    std::string r;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) r += ' ';
        r += citarArg(args[i]);
    }
    return r;
}

}  // namespace plataforma
