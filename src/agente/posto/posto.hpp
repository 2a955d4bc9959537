// The station run loop of the service: read the station file, pair when it holds no token, keep the
// agent online, and start over when the configuration is reloaded or the server withdraws the token.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "agente/captura/captura.hpp"
#include "agente/comparacao/qualidade_captura.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/ligacao/painel.hpp"
#include "agente/posto/canal_recarga.hpp"
#include "rede/websocket.hpp"

namespace agente {

// How long a stop waits for what still runs before it goes on without it, saying so in the log. Each one
// waits for the one inside it first, so each is longer than that one; together they stay within the five
// seconds that Windows gives its services at shutdown.
struct PrazosParada {
    nucleo::Duracao captura = std::chrono::seconds(2);     // the agent, for its capture
    nucleo::Duracao rodada = std::chrono::seconds(3);      // the supervisor, for the station run
    nucleo::Duracao supervisor = std::chrono::seconds(4);  // the service, for the supervisor
};

// What a station run uses besides the station file; the defaults are the service's.
struct OpcoesPosto {
    // Empty: the service's, with the framework's focus, from the reader the station file names.
    Capturador capturar;
    // The server when the station file names none.
    std::string servidorPadrao = agente::servidorPadrao;
    // Between failed attempts, for pairing and for the agent alike.
    nucleo::Duracao esperaMin = std::chrono::seconds(1);
    nucleo::Duracao esperaMax = std::chrono::seconds(60);
    rede::TemposConexao tempos{};
    PrazosParada prazos{};
    // Grades each capture after its reply, one worker for every run; none: captures are not graded.
    std::shared_ptr<QualidadeCapturas> qualidade{};
};

// One run of the station. True asks for another run at once (the context was cancelled, or the server
// refused the token and the file no longer holds it); false asks to wait for a reload (no usable
// server address, the file could not be written, or another agent took the station over).
bool rodarPosto(const nucleo::Contexto& ctx, const std::shared_ptr<Painel>& painel,
                const OpcoesPosto& opcoes = {});

// One run of whatever the supervisor keeps going; the same contract as `rodarPosto`.
using RodadaPosto = std::function<bool(const nucleo::Contexto&)>;

// Runs `rodada` on a task of its own, again and again, until `servico` ends: again at once when it
// returns true; after the next reload signal when it returns false; and a reload signal that comes while
// it runs cancels it, waits for it to return and starts it anew. When `servico` ends the run's context
// ends with it, and the supervisor waits for the run at most `prazoRodada` before it returns.
void supervisionarPosto(const nucleo::Contexto& servico, CanalRecarga& recarga, const RodadaPosto& rodada,
                        nucleo::Duracao prazoRodada);

// The service's station supervisor: `rodarPosto` under `supervisionarPosto`.
void manterAgente(const nucleo::Contexto& servico, const std::shared_ptr<Painel>& painel,
                  CanalRecarga& recarga, const OpcoesPosto& opcoes = {});

}  // namespace agente
