// The agent keeps a paired station online: one session with the server after another, with a doubling
// wait between failed ones, answering capture requests with the capture function it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agente/captura/captura.hpp"
#include "agente/comparacao/qualidade_captura.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/linhas_proprias.hpp"
#include "rede/websocket.hpp"

namespace agente {

// The server closed the session with 4401: the station token is no longer valid.
const nucleo::Erro& errTokenRecusado();
// The server closed the session with 4409: another agent took the station over with the same token.
const nucleo::Erro& errOutraInstancia();

// The station the agent speaks for: the server's address and the station token.
struct IdentidadePosto {
    std::string url;
    std::string token;
};

// What the agent works with besides the link.
struct ColaboradoresAgente {
    Capturador capturar;
    std::shared_ptr<Painel> painel{};  // null: the agent makes its own when it runs
    // Grades each capture after its reply, or before it when a minimum grade is in force; null: captures
    // are not graded, and no minimum applies.
    std::shared_ptr<QualidadeCapturas> qualidade{};
    // The grade every capture must reach before it is sent, for requests that ask for none ("configurar
    // -qualidade"); the reply carries no grade for it. None: the first capture is sent.
    std::optional<int> qualidadeMinima{};
};

// The agent's waits, and the clock it measures sessions with; the defaults are the product's.
struct EsperasAgente {
    // Between failed sessions, doubling from the first up to the second; a session that lasted longer
    // than the second starts the doubling over.
    nucleo::Duracao esperaMin = std::chrono::seconds(1);
    nucleo::Duracao esperaMax = std::chrono::seconds(60);
    // How long the agent, as it goes away, waits for a capture still running after its context ended.
    nucleo::Duracao prazoCaptura = std::chrono::seconds(2);
    std::function<nucleo::Contexto::Relogio::time_point()> agora = nucleo::Contexto::Relogio::now;
};

class Agente {
  public:
    // Every session dials with `conexao`.
    Agente(IdentidadePosto posto, ColaboradoresAgente colaboradores, rede::OpcoesConexao conexao = {},
           EsperasAgente esperas = {});

    // Sessions until the context is cancelled (success) or the server refuses the station (one of the two
    // errors above). Ordinary failures never end it.
    nucleo::Status rodar(const nucleo::Contexto& ctx);
    // One session, from dialling to the failure that ended it. Captures run under `ctx`, the agent's; the
    // link under `ligacao`, a child of it, whose end drops the link.
    nucleo::Erro sessao(const nucleo::Contexto& ctx, const nucleo::Contexto& ligacao);

    // The computer has woken up from sleep: what the station held across the sleep is stale. The link of
    // the session in course, which may have died unnoticed meanwhile, is dropped, and the run dials again
    // at once, its waits between failed sessions starting over from the shortest. From any thread.
    void acordou();

    std::shared_ptr<Painel> painel() const { return comum_->painel; }

    // What a capture task shares with the agent; it outlives a session, and the agent itself when the
    // capture has not ended by the deadline as the agent goes away.
    struct Comum {
        Capturador capturar;
        std::shared_ptr<Painel> painel;
        std::mutex mu;
        std::string pendente;  // the request waiting for an answer; empty when none
        // The grade the pending request asks for ("qualidade_minima"): its reply then carries the grade.
        std::optional<int> minimoPendente;
        bool capturando = false;
        // The session that is up now, where a capture's answer goes; null between sessions.
        std::shared_ptr<rede::Conexao> conexao;
        nucleo::Contexto sessao = nucleo::Contexto::fundo();
        std::shared_ptr<QualidadeCapturas> qualidade;  // grades each capture after its reply; may be null
        std::optional<int> minimoPosto;                // the station's own minimum grade
    };

    // What a wake-up ends: the step of the run in course, a session (from its dial) with the wait after it.
    struct Despertar {
        std::mutex mu;
        nucleo::Cancelador etapa;  // the context of the step in course; empty between steps
        std::uint64_t vezes = 0;   // wake-ups so far
    };

  private:
    // `ctx` is the agent's (rodar's), under which the capture runs; `sessao` the session's.
    void receberPedido(const nucleo::Contexto& ctx, const nucleo::Contexto& sessao,
                       const std::shared_ptr<rede::Conexao>& conexao, std::string id,
                       std::optional<int> minimo);

    std::string url_;
    std::string token_;
    rede::OpcoesConexao conexao_;
    EsperasAgente esperas_;
    std::shared_ptr<Comum> comum_;
    Despertar despertar_;
    // Last, so that the agent stops its captures before the rest of it goes.
    nucleo::LinhasProprias capturas_;
};

}  // namespace agente
