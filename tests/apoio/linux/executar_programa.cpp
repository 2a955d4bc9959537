#include "executar_programa.hpp"

#include <sys/wait.h>

#include <cstdlib>

#include "ambiente.hpp"

namespace teste {
namespace {

std::string citarShell(const std::string& s) {
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

}  // namespace

Execucao executarPrograma(const std::filesystem::path& programa, const std::vector<std::string>& args,
                          const std::filesystem::path& pasta) {
    std::string comando = citarShell(programa.string());
    for (const auto& a : args)
        comando += " " + citarShell(a);
    const auto saida = pasta / "saida.txt";
    const auto erros = pasta / "erros.txt";
    comando += " </dev/null >" + citarShell(saida.string()) + " 2>" + citarShell(erros.string());
    const int estado = std::system(comando.c_str());
    Execucao r;
    r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    r.saida = apoio::lerTexto(saida);
    r.erros = apoio::lerTexto(erros);
    return r;
}

}  // namespace teste
