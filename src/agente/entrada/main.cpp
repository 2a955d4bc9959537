#include <iostream>

#include "agente/entrada/entrada.hpp"
#include "nucleo/linhas_proprias.hpp"
#include "plataforma/leitores.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args = plataforma::argumentosDoProcesso(argc, argv);
    // The readers' process is this executable too, but none of its roles: it is served before anything
    // of the station is set up.
    if (auto codigo = plataforma::servirLeitoresSeForOPapel(args)) return *codigo;
    plataforma::prepararProcesso();
    plataforma::Processo& processo = plataforma::processoAtual();
    agente::Terminal terminal{std::cin, std::cout, std::cerr};
    const int codigo = agente::executar(args, agente::tabelasDoExecutavel(), processo, terminal);
    return nucleo::fimDoProcesso(codigo);
}
