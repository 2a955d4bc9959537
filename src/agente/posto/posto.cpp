#include "agente/posto/posto.hpp"

#include <future>
#include <mutex>

#include "agente/ligacao/vinculo.hpp"
#include "agente/posto/agente.hpp"
#include "hub/url.hpp"
#include "nucleo/linhas_proprias.hpp"
#include "nucleo/log.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

bool rodarPosto(const nucleo::Contexto& ctx, const std::shared_ptr<Painel>& painel,
                const OpcoesPosto& opcoes) {
    const auto caminho = caminhoConfigPosto();
    ConfigPosto lida;
    if (auto r = lerConfigPosto(caminho)) {
        lida = *r;
    } else {
        nucleo::logar("configuração ilegível, vinculando de novo: %v", r.error());
    }
    const ConfigPosto resolvida = resolverConfig(
        {.arquivo = {.url = lida.url, .token = lida.token}, .urlPadrao = opcoes.servidorPadrao});
    const auto url = hub::normalizarURL(resolvida.url);
    if (!url) {
        painel->SemConfiguracao();
        return false;
    }
    painel->UsandoServidor(*url);
    if (!lida.leitor.empty()) painel->UsandoLeitor(lida.leitor);
    // The token as stored, untrimmed; the URL stored again is the file's, not the resolved one.
    std::string token = lida.token;
    const rede::OpcoesConexao conexao{.tempos = opcoes.tempos, .proxy = lida.proxy};
    if (token.empty()) {
        token = vincular(ctx, *url, *painel, opcoes.esperaMin, opcoes.esperaMax, conexao);
        if (token.empty()) return true;
        if (auto salvo = salvarConfigPosto(caminho, lida.url, token); !salvo) {
            nucleo::logar("não foi possível salvar o vínculo: %v", salvo.error());
            painel->Parado(salvo.error());
            return false;
        }
        nucleo::logar("computador vinculado");
    }
    Capturador capturar = opcoes.capturar;
    if (!capturar)
        capturar = [leitor = lida.leitor](const nucleo::Contexto& captura) {
            return capturarPNGDoLeitor(captura, Foco::servico, leitor);
        };
    Agente agente({.url = *url, .token = token},
                  {.capturar = std::move(capturar),
                   .painel = painel,
                   .qualidade = opcoes.qualidade,
                   .qualidadeMinima = lida.qualidadeMinima},
                  conexao,
                  {.esperaMin = opcoes.esperaMin,
                   .esperaMax = opcoes.esperaMax,
                   .prazoCaptura = opcoes.prazos.captura});
    // Destroyed before the agent: no wake-up reaches an agent that has gone. A driver may still hold
    // readers that went away while the computer slept: the readers start afresh too.
    const auto despertar = plataforma::avisarAoDespertar([&agente] {
        plataforma::leitoresDoSistema().recomecar();
        agente.acordou();
    });
    if (!despertar) {
        static std::once_flag avisado;
        std::call_once(avisado, [&] {
            nucleo::logar(
                "o posto não vai saber quando o computador voltar da suspensão (%v): depois de uma "
                "suspensão, reconecta quando perceber que a conexão caiu",
                despertar.error());
        });
    }
    painel->Reconectando("abrindo conexão");
    const nucleo::Status rodou = agente.rodar(ctx);
    if (rodou) return true;
    if (rodou.error() == errOutraInstancia()) {
        nucleo::logar("posto parado até a configuração ser recarregada: %v", rodou.error());
        return false;
    }
    if (rodou.error() != errTokenRecusado()) return false;
    nucleo::logar("posto desativado no Tavrino: vinculando de novo");
    // The file may have been rewritten since this run read it ("configurar" while the service runs): a
    // token stored meanwhile is the next run's to try, and only the refused token is cleared, beside the
    // URL the file holds now.
    const ConfigPosto agora = lerConfigPosto(caminho).value_or(lida);
    if (agora.token != token) return true;
    if (auto limpo = salvarConfigPosto(caminho, agora.url, ""); !limpo) {
        painel->Parado(limpo.error());
        return false;
    }
    return true;
}

void supervisionarPosto(const nucleo::Contexto& servico, CanalRecarga& recarga, const RodadaPosto& rodada,
                        nucleo::Duracao prazoRodada) {
    nucleo::LinhasProprias rodadas(prazoRodada);
    while (!servico.cancelado()) {
        auto [contextoRodada, cancelarRodada] = nucleo::Contexto::comCancelamento(servico);
        // Ends when the run has returned (or the service has ended): the supervisor's waits for a reload
        // signal and for a cancelled run then stop too.
        auto [rodando, avisarFim] = nucleo::Contexto::comCancelamento(servico);
        std::promise<bool> promessa;
        std::future<bool> resultado = promessa.get_future();
        rodadas.iniciar("a rodada do posto", contextoRodada,
                        [rodada, promessa = std::move(promessa),
                         avisarFim = std::move(avisarFim)](const nucleo::Contexto& ctx) mutable {
                            promessa.set_value(rodada(ctx));
                            avisarFim();
                        });
        bool deNovo = true;
        if (recarga.receber(rodando)) {
            nucleo::logar("configuração recarregada");
            cancelarRodada();
            rodando.esperarCancelamento();
        } else if (!servico.cancelado()) {
            deNovo = resultado.get();
        }
        cancelarRodada();
        if (!deNovo) recarga.receber(servico);
    }
}

void manterAgente(const nucleo::Contexto& servico, const std::shared_ptr<Painel>& painel,
                  CanalRecarga& recarga, const OpcoesPosto& opcoes) {
    supervisionarPosto(
        servico, recarga,
        [painel, opcoes](const nucleo::Contexto& ctx) { return rodarPosto(ctx, painel, opcoes); },
        opcoes.prazos.rodada);
}

}  // namespace agente
