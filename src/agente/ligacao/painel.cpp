/*
 * Keeps the station's status in one Estado guarded by a mutex, and turns that record into the JSON
 * of /estado. The writers each change their part of the record under the lock; those that change
 * the situation go through mudar, which takes the lock itself. Readers get a whole copy from Atual
 * and can format it with jsonEstado without holding anything. One table of words serves both
 * directions, writing a situation and reading it back.
 */
#include "agente/ligacao/painel.hpp"

#include "agente/produto.hpp"
#include "hub/url.hpp"
#include "nucleo/json.hpp"
#include "nucleo/palavras.hpp"

namespace agente {
namespace {

// Each known situation's word in /estado.
constexpr nucleo::Palavra<SituacaoPosto> palavrasDasSituacoes[] = {
    {SituacaoPosto::iniciando, "iniciando"},
    {SituacaoPosto::semConfiguracao, "sem_configuracao"},
    {SituacaoPosto::aguardandoVinculo, "aguardando_vinculo"},
    {SituacaoPosto::conectando, "conectando"},
    {SituacaoPosto::online, "online"},
    {SituacaoPosto::erro, "erro"},
    {SituacaoPosto::servicoParado, "servico_parado"},
};

}  // namespace

// `desconhecida` has no entry in the table, so it falls back to the word kept in the record. That
// view points into `e` and must not outlive it.
std::string_view palavraDaSituacao(const Estado& e) {
    return nucleo::palavraDe(palavrasDasSituacoes, e.Situacao).value_or(e.SituacaoDesconhecida);
}

// Reading "online" sets `online` and empties the kept word; reading "xyz" sets `desconhecida` and
// keeps "xyz", which palavraDaSituacao then gives back.
void lerSituacao(Estado& e, std::string_view palavra) {
    const auto situacao = nucleo::valorDe(palavrasDasSituacoes, palavra);
    e.Situacao = situacao.value_or(SituacaoPosto::desconhecida);
    e.SituacaoDesconhecida = situacao ? std::string_view() : palavra;
}

std::string jsonEstado(const Estado& e) {
    nucleo::EscritorJSON j;
    // Leaves the key out altogether when the value is empty, rather than writing an empty string.
    const auto opcional = [&](const char* chave, const std::string& valor) {
        if (!valor.empty()) j.chave(chave).texto(valor);
    };
    j.abrirObjeto().chave("situacao").texto(palavraDaSituacao(e));
    opcional("detalhe", e.Detalhe);
    opcional("codigo", e.Codigo);
    opcional("servidor", e.Servidor);
    j.chave("desde").instante(e.Desde);
    j.chave("leituras").inteiro(e.Leituras);
    j.chave("ultima_leitura").instante(e.UltimaLeitura);
    opcional("ultimo_erro_leitura", e.UltimoErroLeitura);
    j.chave("versao").texto(e.Versao);
    opcional("leitor", e.Leitor);
    // Tests presence, not value: a grade of 0 is still written.
    if (e.Qualidade) j.chave("qualidade").inteiro(*e.Qualidade);
    if (e.Minucias) j.chave("minucias").inteiro(*e.Minucias);
    opcional("classificacao", e.Classificacao);
    j.fecharObjeto();
    return j.resultado();
}

// Needs a callable clock, since it is read at once. No lock is taken: no other thread can have the
// panel yet.
Painel::Painel(Relogio relogio) : agora_(std::move(relogio)) {
    e_.Situacao = SituacaoPosto::iniciando;
    e_.Desde = agora_();
    e_.Versao = versao;
}

void Painel::mudar(SituacaoPosto situacao, std::string_view detalhe) {
    std::lock_guard<std::mutex> g(mu_);
    // Must compare before the assignment below. If `conectando` began at 10:00 and a retry at
    // 10:01 brings a new detail, "desde" stays at 10:00.
    if (situacao != e_.Situacao) e_.Desde = agora_();
    e_.Situacao = situacao;
    e_.Detalhe = detalhe;
    e_.Codigo.clear();
}

void Painel::SemConfiguracao() {
    mudar(SituacaoPosto::semConfiguracao,
          "instalação sem endereço do servidor: baixe o conector de novo no site do Tavrino Didora");
}

void Painel::AguardandoVinculo(std::string_view codigo) {
    // mudar comes first for two reasons: it clears Codigo, so the code has to be stored after it,
    // and it locks `mu_`, which is not recursive, so it cannot be called with the lock held.
    mudar(SituacaoPosto::aguardandoVinculo, "");
    std::lock_guard<std::mutex> g(mu_);
    e_.Codigo = codigo;
}

void Painel::Conectado(std::string_view servidor) {
    mudar(SituacaoPosto::online, "");
    std::lock_guard<std::mutex> g(mu_);
    e_.Servidor = hub::urlSemCredenciais(servidor);
}

void Painel::Reconectando(std::string_view detalhe) {
    mudar(SituacaoPosto::conectando, detalhe);
}

void Painel::Parado(const nucleo::Erro& erro) {
    mudar(SituacaoPosto::erro, erro.mensagem());
}

void Painel::LeituraFeita() {
    std::lock_guard<std::mutex> g(mu_);
    ++e_.Leituras;
    e_.UltimaLeitura = agora_();
    e_.UltimoErroLeitura.clear();
}

// Leaves the count and the time of the last good capture alone; the next LeituraFeita clears this
// error.
void Painel::LeituraFalhou(const nucleo::Erro& erro) {
    std::lock_guard<std::mutex> g(mu_);
    e_.UltimoErroLeitura = erro.mensagem();
}

void Painel::QualidadeMedida(int nota, int minucias, std::string_view classificacao) {
    // One lock for the three fields, so that a copy from Atual never mixes the grades of two
    // captures.
    std::lock_guard<std::mutex> g(mu_);
    e_.Qualidade = nota;
    e_.Minucias = minucias;
    e_.Classificacao = classificacao;
}

void Painel::UsandoServidor(std::string_view servidor) {
    std::lock_guard<std::mutex> g(mu_);
    e_.Servidor = hub::urlSemCredenciais(servidor);
}

void Painel::UsandoLeitor(std::string_view leitor) {
    std::lock_guard<std::mutex> g(mu_);
    e_.Leitor = leitor;
}

Estado Painel::Atual() const {
    std::lock_guard<std::mutex> g(mu_);
    return e_;
}

}  // namespace agente
