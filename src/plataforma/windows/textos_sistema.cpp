#include "plataforma/textos_sistema.hpp"

namespace plataforma {

const TextosSistema& textosSistema() {
    static constexpr TextosSistema textos{
        .sistema = "o Windows",
        .administrador = "Administrador",
        .pedindoElevacao =
            "Este comando precisa de Administrador. Abrindo uma nova janela como Administrador "
            "(confirme o aviso do Windows)...",
        .comoElevar =
            "Como resolver: botão direito no PowerShell > Executar como administrador, e rode o comando "
            "de novo.",
        .elevar = "botão direito no PowerShell (ou no atalho do conector) > Executar como administrador",
        .relogio = "a data e a hora do Windows",
    };
    return textos;
}

}  // namespace plataforma
