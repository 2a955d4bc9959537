// The words that name this operating system's parts in the texts users read: the system that sees the
// readers, the rights some commands need and how to get them.
#pragma once

namespace plataforma {

struct TextosSistema {
    const char* sistema;        // who sees the readers, e.g. "o Windows"
    const char* administrador;  // the rights, as "precisam de ___"
    // Shown before the command starts again with those rights, and how to get them by hand when that
    // fails, each a whole line.
    const char* pedindoElevacao;
    const char* comoElevar;
};

const TextosSistema& textosSistema();

}  // namespace plataforma
