#include "agente/captura/foco_do_console.hpp"

#include "plataforma/terminal.hpp"

namespace agente {

plataforma::Foco focoDoConsole() {
    return plataforma::trazerConsoleProprioParaFrente() ? plataforma::Foco::servico
                                                        : plataforma::Foco::janela;
}

}  // namespace agente
