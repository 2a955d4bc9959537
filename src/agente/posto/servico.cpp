/*
 * Runs the station as a system service: it reports each state to the service manager, answers
 * local requests over a pipe and keeps the supervisor going on a task of its own. The local API
 * reaches the supervisor only through the reload channel and reads the station's state from the
 * shared panel. The calling thread then handles the manager's requests until a stop arrives or the
 * requests end. A stop cancels the shared context first, because the supervisor's waits end with
 * it.
 */
#include "agente/posto/servico.hpp"

#include "agente/api/api_local.hpp"
#include "agente/captura/captura.hpp"
#include "agente/captura/leitores_numerados.hpp"
#include "agente/config/registro.hpp"
#include "agente/diagnostico/pacote_suporte.hpp"
#include "agente/diagnostico/verificacoes_wbf.hpp"
#include "agente/ligacao/painel.hpp"
#include "agente/posto/canal_recarga.hpp"
#include "agente/posto/posto.hpp"
#include "agente/produto.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/execucao_compartilhada.hpp"
#include "nucleo/linhas_proprias.hpp"
#include "nucleo/log.hpp"
#include "rede/servidor_http.hpp"

namespace agente {

plataforma::FimServico executarServico(plataforma::ConversaServico& conversa, const OpcoesPosto& opcoes) {
    using plataforma::EstadoServico;
    using plataforma::PedidoServico;
    conversa.relatar(EstadoServico::iniciando);
    prepararLog();
    auto [contexto, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    auto painel = std::make_shared<Painel>();
    // The stop waits for the supervisor only so long: what it uses lives as long as it does.
    auto recarga = std::make_shared<CanalRecarga>();
    // Each run opens a connection to the server: requests that come together share one.
    const auto diagnosticar = nucleo::umaExecucaoPorVez<std::vector<Verificacao>>(
        [painel] { return diagnosticoDoServico(painel->Atual()); });
    const apiLocal api{
        .painel = *painel,
        .diagnosticar = diagnosticar,
        .testarLeitura = [] { return verificarLeituraTeste(Foco::servico); },
        .recarregar = [recarga] { recarga->oferecer(); },
        .pacoteSuporte =
            [painel, diagnosticar] {
                return montarPacoteSuporte({diagnosticar(), painel->Atual(), listagemDeLeitores()},
                                           std::chrono::system_clock::now());
            },
    };
    // The handler keeps a reference to `api`, which is declared first and so is destroyed after
    // the server.
    auto servidor = rede::ServidorHTTP::ouvirCanalLocal(
        [&api](const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) {
            api.ServeHTTP(pedido, resposta);
        });
    // Without the pipe the service ends here, with service-specific code 1, before the supervisor
    // starts and before the running state is reported.
    if (!servidor) {
        nucleo::logar("não foi possível abrir o pipe local: %v", servidor.error());
        cancelar();
        return {.especifico = true, .codigo = 1};
    }
    // Each capture is graded on one worker for the whole service, ended before the last line of its log.
    OpcoesPosto posto = opcoes;
    if (!posto.qualidade)
        posto.qualidade = std::make_shared<QualidadeCapturas>(
            avaliarCapturaPeloMotor, [](std::uint32_t leitor) { return identidadeDoID(leitor); });
    // Declared before `supervisor`, so destroyed after it on every way out: the supervisor goes
    // first, then the grader.
    const EncerrarQualidade encerrarQualidade{posto.qualidade};
    nucleo::LinhasProprias supervisor(posto.prazos.supervisor);
    supervisor.iniciar("o supervisor do posto", contexto,
                       [painel, recarga, posto](const nucleo::Contexto& servico) {
                           manterAgente(servico, painel, *recarga, posto);
                       });
    nucleo::logar("serviço iniciado (versão %s)", versao);
    conversa.relatar(EstadoServico::rodando);
    while (const auto pedido = conversa.proximoPedido()) {
        if (*pedido == PedidoServico::interrogar) {
            // A stop returns from inside the loop, so running is still the true state whenever
            // this is reached.
            conversa.relatar(EstadoServico::rodando);
        } else if (*pedido == PedidoServico::parar) {
            conversa.relatar(EstadoServico::parando);
            cancelar();
            (*servidor)->fechar();
            // Waits at most `prazos.supervisor`, by default 4 s, which leaves room for the 3 s
            // wait for the run and the 2 s wait for its capture nested inside it.
            supervisor.parar();
            posto.qualidade->encerrar();  // a grade being measured is logged before the last line
            nucleo::logar("serviço parado");
            return {};
        }
    }
    // Reached when the requests run out without a stop: the context is cancelled before the locals
    // are destroyed, so that the supervisor is already ending by then.
    cancelar();
    return {};
}

nucleo::Status papelServico(const std::vector<std::string>&) {
    return plataforma::despacharServico(
        nomeServico, [](plataforma::ConversaServico& conversa) { return executarServico(conversa); });
}

}  // namespace agente
