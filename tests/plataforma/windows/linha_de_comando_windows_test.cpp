// The joined parameters split back into the same arguments through the system's own parser.
#include <windows.h>
// Needs the declarations of windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include "nucleo/utf.hpp"
#include "plataforma/comum/linha_de_comando.hpp"

namespace {

// Puts a program name in front because the system's parser treats the first item by its own rules;
// the loop then skips it by starting at 1.
std::vector<std::string> separarComoOSistema(const std::string& parametros) {
    const std::u16string linha = nucleo::paraUTF16("Vestrio.exe " + parametros);
    int n = 0;
    LPWSTR* lista = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(linha.c_str()), &n);
    std::vector<std::string> r;
    for (int i = 1; lista != nullptr && i < n; ++i) {
        r.push_back(nucleo::deUTF16(reinterpret_cast<const char16_t*>(lista[i])));
    }
    // The pointers and their texts share one block, so a single free suffices, after the copies
    // are made.
    LocalFree(lista);
    return r;
}

}  // namespace

TEST(JuntarArgsWindows, IdaEVoltaPeloCommandLineToArgvW) {
    // The hard cases are empty arguments, tabs, quotes and backslashes before a quote. In a quoted
    // "C:\Meus Dados\" the last backslash must be doubled, or the parser would take the closing
    // quote as a literal one.
    const std::vector<std::vector<std::string>> casos = {
        {"capturar", "C:\\Fotos\\dedo 1.png"},
        {"a\"b"},
        {"x", "", "y"},
        {"-url", "C:\\Dados\\"},
        {"C:\\Meus Dados\\", "fim"},
        {"a\\\\\"b c", "\\\\servidor\\pasta com espaço\\"},
        {"\"", "\"\"", "\\\""},
        {"ação", "x\ty", "fim\\"},
    };
    for (const auto& args : casos)
        EXPECT_EQ(separarComoOSistema(plataforma::juntarArgs(args)), args);
}
