#include "agente/captura/foco_do_console.hpp"

#include "plataforma/terminal.hpp"

namespace agente {

Foco focoDoConsole() {
    return plataforma::trazerConsoleProprioParaFrente() ? Foco::servico : Foco::janela;
}

}  // namespace agente
