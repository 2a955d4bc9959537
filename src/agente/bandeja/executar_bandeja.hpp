// The tray role: one tray per user session, beside the background service, until the user closes the
// icon.
#pragma once

#include <chrono>
#include <functional>

#include "agente/bandeja/bandeja.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/chamado.hpp"
#include "plataforma/processo.hpp"

namespace agente {

// The per-session name that keeps a second tray from starting.
inline constexpr const char* nomeInstanciaBandeja = "Local\\TavrinoDozadaConectorBandeja";
// The per-session name on which the running tray hears "open the panel".
inline constexpr const char* nomeChamadoPainel = "Local\\TavrinoDozadaConectorPainel";

enum class AoIniciar { SoIcone, AbrirPainel };

// Wake-ups from the same user may come in any number: the panel opens for one at most this often, and
// the wake-ups in between are dropped (the panel has just opened).
inline constexpr std::chrono::seconds intervaloEntrePedidosDePainel{1};

using RelogioBandeja = std::function<std::chrono::steady_clock::time_point()>;

// Hears the panel's wake-ups on `chamado`, on the calling thread, until its `encerrar`: each calls `abrir`
// unless `abrir` was called less than intervaloEntrePedidosDePainel before by `relogio`, which is read once
// per wake-up.
void ouvirPedidosDePainel(plataforma::Chamado& chamado, const std::function<void()>& abrir,
                          const RelogioBandeja& relogio = std::chrono::steady_clock::now);

// With another tray in this session, says so in a message box and returns; otherwise runs the tray
// over `servico` until "Fechar ícone", opening the browser panel whenever another process asks (and at
// once with AoIniciar::AbrirPainel, or where the desktop has no place for the icon). Fails only when
// there is no desktop to show the icon on, or when the session's names cannot be claimed safely
// (InstanciaUnica::recusa).
nucleo::Status executarBandeja(plataforma::Processo& processo, ServicoLocal servico, AoIniciar aoIniciar);

// The panel's launcher: asks this session's tray to open the browser panel, or starts the tray with
// the panel open when none listens.
nucleo::Status abrirPainelPelaBandeja(plataforma::Processo& processo, ServicoLocal servico);

}  // namespace agente
