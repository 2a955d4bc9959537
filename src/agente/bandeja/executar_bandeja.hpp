// The tray role: one tray per user session, beside the background service, until the user closes the
// icon.
#pragma once

#include "agente/bandeja/bandeja.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/processo.hpp"

namespace agente {

// The per-session name that keeps a second tray from starting.
inline constexpr const char* nomeInstanciaBandeja = "Local\\TavrinoDozadaConectorBandeja";
// The per-session name on which the running tray hears "open the panel".
inline constexpr const char* nomeChamadoPainel = "Local\\TavrinoDozadaConectorPainel";

enum class AoIniciar { SoIcone, AbrirPainel };

// With another tray in this session, says so in a message box and returns; otherwise runs the tray
// over `servico` until "Fechar ícone", opening the browser panel whenever another process asks (and at
// once with AoIniciar::AbrirPainel, or where the desktop has no place for the icon). Fails only when
// there is no desktop to show the icon on.
nucleo::Status executarBandeja(plataforma::Processo& processo, ServicoLocal servico, AoIniciar aoIniciar);

// The panel's launcher: asks this session's tray to open the browser panel, or starts the tray with
// the panel open when none listens.
nucleo::Status abrirPainelPelaBandeja(plataforma::Processo& processo, ServicoLocal servico);

}  // namespace agente
