// Any argument list (the input split at NUL bytes) given to the console commands' option parser, with
// one option of each kind the commands define: no crash, and after a successful parse the positional
// arguments are the list's last ones, unchanged.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "nucleo/opcoes.hpp"
#include "separar_em_nulos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    const auto args = separarEmNulos(dados, tamanho);
    std::ostringstream erros;
    nucleo::ConjuntoOpcoes opcoes("conectar", erros);
    opcoes.texto("url", "", "endereço do servidor");
    opcoes.sinalizador("leitura", false, "faz uma leitura de teste");
    opcoes.real("dpi", 500, "resolução das imagens");
    if (!opcoes.analisar(args)) return 0;
    const auto& posicionais = opcoes.argumentos();
    if (posicionais.size() > args.size() ||
        !std::equal(posicionais.rbegin(), posicionais.rend(), args.rbegin()))
        __builtin_trap();
    return 0;
}
