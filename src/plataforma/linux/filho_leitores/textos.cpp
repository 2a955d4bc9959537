/*
 * Builds the user-facing reader sentences once, on the first call, in a function-local static, so
 * callers can hold the returned reference without owning or copying anything.
 */
#include "plataforma/linux/filho_leitores/textos.hpp"

namespace plataforma::filho {

const TextosLeitores& textosDoLibfprint() {
    static const TextosLeitores t{
        "Leitor visto pelo libfprint", "o libfprint não enxerga nenhum leitor",
        "confira o item \"Leitor USB e driver\"; se ele está ok, desplugue e plugue o leitor",
        "nenhum leitor que o libfprint reconheça encontrado — rode \"connector-tavrino diagnosticar\" para "
        "ver a causa"};
    return t;
}

}  // namespace plataforma::filho
