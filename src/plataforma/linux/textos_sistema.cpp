#include "plataforma/textos_sistema.hpp"

namespace plataforma {

// The command starts again through sudo in a terminal, through pkexec's password window otherwise.
const TextosSistema& textosSistema() {
    static constexpr TextosSistema textos{
        .sistema = "o sistema",
        .administrador = "root (administrador)",
        .pedindoElevacao =
            "Este comando precisa de root (administrador). Rodando de novo com sudo (ou pela janela "
            "de senha do sistema)...",
        .comoElevar =
            "Como resolver: rode o mesmo comando com sudo na frente (por exemplo: sudo vestrio "
            "diagnosticar).",
        .elevar = "rode o comando com sudo na frente (por exemplo: sudo vestrio diagnosticar)",
        .relogio = "a data e a hora do sistema",
    };
    return textos;
}

}  // namespace plataforma
