// The words that name this operating system's parts in the texts users read: the system that sees the
// readers, the rights some commands need and how to get them, the clock a certificate is judged by.
#pragma once

namespace plataforma {

struct TextosSistema {
    const char* sistema;        // who sees the readers, e.g. "o Windows"
    const char* administrador;  // the rights, as "precisam de ___", "rode como ___"
    // Shown before the command starts again with those rights, and how to get them by hand when that
    // fails, each a whole line.
    const char* pedindoElevacao;
    const char* comoElevar;
    // How to run the connector with those rights, as a check's advice.
    const char* elevar;
    // The clock to look at when a certificate is refused, as "confira ___".
    const char* relogio;
};

const TextosSistema& textosSistema();

}  // namespace plataforma
