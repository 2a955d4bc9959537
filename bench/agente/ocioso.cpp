// An agent connected and idle, for measuring its memory and CPU from outside (ocioso.sh): runs until
// killed, with the product's timings and a capture function that is never called.
#include <iostream>

#include "agente/posto/agente.hpp"
#include "plataforma/processo.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: " << argv[0] << " URL TOKEN\n";
        return 2;
    }
    plataforma::prepararProcesso();
    agente::Agente a(
        {.url = argv[1], .token = argv[2]}, {.capturar = [](const nucleo::Contexto&) {
            return nucleo::Resultado<agente::PNGCapturado>(nucleo::falha(nucleo::Erro("sem leitor")));
        }});
    return a.rodar(nucleo::Contexto::fundo()) ? 0 : 1;
}
