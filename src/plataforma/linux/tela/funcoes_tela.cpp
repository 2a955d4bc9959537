// The module's one exported name: the table the executable looks up after opening it.
#include "plataforma/linux/modulo_tela.hpp"
#include "plataforma/linux/tela/tela.hpp"

extern "C" __attribute__((visibility("default"))) const plataforma::FuncoesTela vestrio_funcoes_tela{
    .mensagem = plataforma::mostrarCaixaGtk,
    .novoIconeBandeja = plataforma::novoIconeGtk,
};
