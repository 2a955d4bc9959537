#include <iostream>

#include "agente/entrada/entrada.hpp"
#include "nucleo/linhas_proprias.hpp"

int main(int argc, char** argv) {
    plataforma::prepararProcesso();
    plataforma::Processo& processo = plataforma::processoAtual();
    agente::Terminal terminal{std::cin, std::cout, std::cerr};
    const int codigo = agente::executar(plataforma::argumentosDoProcesso(argc, argv),
                                        agente::tabelasDoExecutavel(), processo, terminal);
    return nucleo::fimDoProcesso(codigo);
}
