#include <iostream>

#include "agente/entrada/entrada.hpp"

int main(int argc, char** argv) {
    plataforma::prepararProcesso();
    plataforma::Processo& processo = plataforma::processoAtual();
    agente::Terminal terminal{std::cin, std::cout, std::cerr};
    return agente::executar(plataforma::argumentosDoProcesso(argc, argv), agente::tabelasDoExecutavel(),
                            processo, terminal);
}
