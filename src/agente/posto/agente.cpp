#include "agente/posto/agente.hpp"

#include "agente/comparacao/texto_qualidade.hpp"
#include "agente/ligacao/conexao_viva.hpp"
#include "agente/ligacao/explicacao.hpp"
#include "agente/posto/captura_minima.hpp"
#include "hub/url.hpp"
#include "nucleo/base64.hpp"
#include "nucleo/log.hpp"

namespace agente {

const nucleo::Erro& errTokenRecusado() {
    static const nucleo::Erro e("token do posto recusado pelo servidor (4401) — gere outro token no Tavrino");
    return e;
}

const nucleo::Erro& errOutraInstancia() {
    static const nucleo::Erro e(
        "outra instância do agente conectou com o mesmo token e assumiu o posto (4409)");
    return e;
}

namespace {

// Makes a session the agent's current one for as long as it lasts.
class SessaoAtual {
  public:
    SessaoAtual(Agente::Comum& comum, std::shared_ptr<rede::Conexao> conexao, const nucleo::Contexto& sessao)
        : comum_(comum), conexao_(std::move(conexao)) {
        std::lock_guard<std::mutex> g(comum_.mu);
        comum_.conexao = conexao_;
        comum_.sessao = sessao;
    }
    ~SessaoAtual() {
        std::lock_guard<std::mutex> g(comum_.mu);
        if (comum_.conexao == conexao_) comum_.conexao.reset();
    }
    SessaoAtual(const SessaoAtual&) = delete;
    SessaoAtual& operator=(const SessaoAtual&) = delete;

  private:
    Agente::Comum& comum_;
    std::shared_ptr<rede::Conexao> conexao_;
};

// Runs the capture under the agent's context `ctx`, then answers the request pending at that moment on
// the session that is up then: a capture that outlives the session that started it answers on the next
// one. Between sessions the answer is written on the ended connection, fails and is logged.
// The grade in force for the request pending now: its own, else the station's.
std::optional<int> minimoEmVigor(Agente::Comum& comum) {
    std::lock_guard<std::mutex> g(comum.mu);
    return comum.minimoPendente ? comum.minimoPendente : comum.minimoPosto;
}

// A frame under the grade in force: the user is told on the panel and in the log, for the request
// pending now, and asked for the finger again.
void avisarAbaixoDaMinima(Agente::Comum& comum, const motor::Qualidade& nota, int minimo) {
    std::string id;
    {
        std::lock_guard<std::mutex> g(comum.mu);
        id = comum.pendente;
    }
    const std::string texto = textoAbaixoDaMinima(nota, minimo);
    comum.painel->LeituraFalhou(nucleo::Erro(texto));
    nucleo::logar("pedido %s: %s", id, texto);
}

// The reply to a capture; a request that asked for a minimum grade gets the grade too, with the reader
// that took it.
hub::Mensagem respostaDaCaptura(const std::string& id, const CapturaComNota& captura, bool comNota,
                                const std::string& leitor) {
    hub::Mensagem m{.Tipo = hub::TipoMensagem::captura,
                    .PedidoID = id,
                    .ImagemPNG = nucleo::codificarBase64(captura.captura.PNG),
                    .DPI = captura.captura.DPI};
    if (comNota && captura.qualidade) {
        m.Qualidade = captura.qualidade->Nota;
        m.Minucias = captura.qualidade->Minucias;
        m.Leitor = leitor;
    }
    return m;
}

void capturarEResponder(const std::shared_ptr<Agente::Comum>& comum, const nucleo::Contexto& ctx,
                        nucleo::Contexto sessao, std::shared_ptr<rede::Conexao> conexao) {
    auto captura = capturarAteAMinima(
        ctx, comum->capturar, comum->qualidade.get(), [&comum] { return minimoEmVigor(*comum); },
        [&comum](const motor::Qualidade& nota, int minimo) { avisarAbaixoDaMinima(*comum, nota, minimo); });
    std::string id;
    bool pediuNota = false;
    {
        std::lock_guard<std::mutex> g(comum->mu);
        id = std::exchange(comum->pendente, {});
        pediuNota = std::exchange(comum->minimoPendente, std::nullopt).has_value();
        comum->capturando = false;
        if (comum->conexao) {
            conexao = comum->conexao;
            sessao = comum->sessao;
        }
    }
    if (!captura) {
        nucleo::logar("pedido %s: leitura falhou: %v", id, captura.error());
        comum->painel->LeituraFalhou(captura.error());
        (void)conexao->escrever(
            sessao, {.Tipo = hub::TipoMensagem::erro, .PedidoID = id, .Codigo = hub::codigoFalhaCaptura});
        return;
    }
    // Graded before the reply: the reader is named once, for the reply and the panel alike.
    const std::string leitor =
        captura->qualidade ? comum->qualidade->nomeDoLeitor(captura->captura.Leitor) : std::string();
    auto enviada = conexao->escrever(sessao, respostaDaCaptura(id, *captura, pediuNota, leitor));
    if (!enviada) {
        nucleo::logar("pedido %s: captura não enviada: %v", id, enviada.error());
        return;
    }
    comum->painel->LeituraFeita();
    nucleo::logar("pedido %s: captura enviada", id);
    if (!comum->qualidade) return;
    if (!captura->qualidade) {
        comum->qualidade->avaliar(comum->painel, id, std::move(captura->captura));
        return;
    }
    if (!leitor.empty()) comum->painel->UsandoLeitor(leitor);
    comum->qualidade->registrar(*comum->painel, id, *captura->qualidade);
}

// One step of the run, a session with the wait after it, under a context of its own that a wake-up
// cancels while the step lasts.
class EtapaDespertavel {
  public:
    EtapaDespertavel(Agente::Despertar& despertar, const nucleo::Contexto& ctx) : despertar_(despertar) {
        auto [contexto, cancelar] = nucleo::Contexto::comCancelamento(ctx);
        contexto_ = std::move(contexto);
        std::lock_guard<std::mutex> g(despertar_.mu);
        despertar_.etapa = std::move(cancelar);
        inicio_ = despertar_.vezes;
    }
    ~EtapaDespertavel() {
        std::lock_guard<std::mutex> g(despertar_.mu);
        despertar_.etapa = {};
    }
    EtapaDespertavel(const EtapaDespertavel&) = delete;
    EtapaDespertavel& operator=(const EtapaDespertavel&) = delete;

    const nucleo::Contexto& contexto() const { return contexto_; }
    // Whether the computer woke up since the step began.
    bool acordou() const {
        std::lock_guard<std::mutex> g(despertar_.mu);
        return despertar_.vezes != inicio_;
    }

  private:
    Agente::Despertar& despertar_;
    nucleo::Contexto contexto_ = nucleo::Contexto::fundo();
    std::uint64_t inicio_ = 0;
};

}  // namespace

Agente::Agente(IdentidadePosto posto, ColaboradoresAgente colaboradores, rede::OpcoesConexao conexao,
               EsperasAgente esperas)
    : url_(std::move(posto.url)),
      token_(std::move(posto.token)),
      conexao_(std::move(conexao)),
      esperas_(esperas),
      comum_(std::make_shared<Comum>()),
      capturas_(esperas.prazoCaptura) {
    comum_->capturar = std::move(colaboradores.capturar);
    comum_->painel = std::move(colaboradores.painel);
    comum_->qualidade = std::move(colaboradores.qualidade);
    comum_->minimoPosto = colaboradores.qualidadeMinima;
}

nucleo::Status Agente::rodar(const nucleo::Contexto& ctx) {
    if (!comum_->painel) comum_->painel = std::make_shared<Painel>();
    Painel& painel = *comum_->painel;
    nucleo::Duracao espera = esperas_.esperaMin;
    for (;;) {
        const EtapaDespertavel etapa(despertar_, ctx);
        const auto inicio = esperas_.agora();
        const nucleo::Erro falhou = sessao(ctx, etapa.contexto());
        if (ctx.cancelado()) return {};
        if (const auto* f = falhou.procurar<rede::FechamentoRecebido>();
            f && (f->status == 4401 || f->status == 4409)) {
            const nucleo::Erro& sentinela = f->status == 4401 ? errTokenRecusado() : errOutraInstancia();
            painel.Parado(sentinela);
            return nucleo::falha(sentinela);
        }
        if (!etapa.acordou()) {
            if (esperas_.agora() - inicio > esperas_.esperaMax) espera = esperas_.esperaMin;
            const std::string explicacao = explicarErroConexao(falhou, url_);
            painel.Reconectando(explicacao);
            nucleo::logar("sem conexão: %s; nova tentativa em %s", explicacao, nucleo::textoDuracao(espera));
            if (etapa.contexto().esperar(espera)) {
                espera = std::min(espera * 2, esperas_.esperaMax);
                continue;
            }
            if (ctx.cancelado()) return {};
        }
        // A wake-up ended the session or the wait: the next dial is now, from the shortest wait.
        espera = esperas_.esperaMin;
        painel.Reconectando("o computador voltou da suspensão");
    }
}

void Agente::acordou() {
    nucleo::logar("o computador voltou da suspensão: reconectando ao servidor agora");
    std::lock_guard<std::mutex> g(despertar_.mu);
    ++despertar_.vezes;
    despertar_.etapa();
}

nucleo::Erro Agente::sessao(const nucleo::Contexto& ctx, const nucleo::Contexto& ligacao) {
    auto discada = rede::Conexao::discar(ligacao, url_, conexao_);
    if (!discada) return discada.error();
    const std::shared_ptr<rede::Conexao> conexao = *discada;
    auto [sessao, cancelar] = nucleo::Contexto::comCancelamento(ligacao);
    if (auto ola = conexao->escrever(ligacao, {.Tipo = hub::TipoMensagem::ola, .Token = token_}); !ola) {
        conexao->derrubar();
        return ola.error();
    }
    // The panel first: whoever reads the log line finds the station online already.
    comum_->painel->Conectado(url_);
    nucleo::logar("conectado a %s", hub::urlSemCredenciais(url_));
    const ConexaoViva viva(conexao, sessao, std::move(cancelar));
    const SessaoAtual atual(*comum_, conexao, sessao);
    for (;;) {
        auto m = conexao->ler(sessao);
        if (!m) return m.error();
        if (m->Tipo == hub::TipoMensagem::capturar && !m->PedidoID.empty())
            receberPedido(ctx, sessao, conexao, m->PedidoID, m->QualidadeMinima);
    }
}

void Agente::receberPedido(const nucleo::Contexto& ctx, const nucleo::Contexto& sessao,
                           const std::shared_ptr<rede::Conexao>& conexao, std::string id,
                           std::optional<int> minimo) {
    const std::string novo = id;
    std::string anterior;
    bool jaCapturando = false;
    {
        std::lock_guard<std::mutex> g(comum_->mu);
        anterior = std::exchange(comum_->pendente, std::move(id));
        comum_->minimoPendente = minimo;
        jaCapturando = std::exchange(comum_->capturando, true);
    }
    if (minimo)
        nucleo::logar("pedido %s: recebido, aguardando o dedo (qualidade mínima %d)", novo, *minimo);
    else
        nucleo::logar("pedido %s: recebido, aguardando o dedo", novo);
    if (!anterior.empty()) {
        (void)conexao->escrever(sessao, {.Tipo = hub::TipoMensagem::erro,
                                         .PedidoID = anterior,
                                         .Codigo = hub::codigoSubstituidoPorNovoPedido});
        nucleo::logar("pedido %s: substituído pelo pedido %s", anterior, novo);
    }
    if (jaCapturando) return;
    // The task holds what it needs and may outlive the session; the agent stops it as it goes away.
    capturas_.iniciar("a captura do pedido " + novo, ctx,
                      [comum = comum_, sessao, conexao](const nucleo::Contexto& captura) {
                          capturarEResponder(comum, captura, sessao, conexao);
                      });
}

}  // namespace agente
