// The tray role: one tray per user session, beside the background service, until the user closes the
// icon.
#pragma once

#include "agente/bandeja/bandeja.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/processo.hpp"

namespace agente {

// The per-session name that keeps a second tray from starting.
inline constexpr const char* nomeInstanciaBandeja = "Local\\TavrinoDozadaConectorBandeja";

// With another tray in this session, says so in a message box and returns; otherwise runs the tray
// over `servico` until "Fechar ícone". Fails only when there is no desktop to show the icon on.
nucleo::Status executarBandeja(plataforma::Processo& processo, ServicoLocal servico);

}  // namespace agente
