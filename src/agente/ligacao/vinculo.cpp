/*
 * Obtains a station token by pairing. vincular repeats pedirVinculo, which dials, introduces the
 * computer and reads messages until the token comes or the connection fails. Progress and failures
 * go to the Painel as they happen, and the wait between attempts lives only in vincular's loop.
 */
#include "agente/ligacao/vinculo.hpp"

#include "agente/ligacao/conexao_viva.hpp"
#include "agente/ligacao/explicacao.hpp"
#include "hub/url.hpp"
#include "nucleo/log.hpp"
#include "plataforma/computador.hpp"
#include "plataforma/rede.hpp"

namespace agente {

std::string vincular(const nucleo::Contexto& ctx, const std::string& url, Painel& painel,
                     nucleo::Duracao esperaMin, nucleo::Duracao esperaMax,
                     const rede::OpcoesConexao& opcoes) {
    nucleo::Duracao espera = esperaMin;
    while (!ctx.cancelado()) {
        auto token = pedirVinculo(ctx, url, painel, opcoes);
        if (token) return *token;
        // A cancellation during the attempt also ends it with an error; leaving here keeps that
        // from being shown as a connection failure.
        if (ctx.cancelado()) break;
        if (const auto* f = token.error().procurar<rede::FechamentoRecebido>(); f && f->status == 4408) {
            espera = esperaMin;
            continue;
        }
        const std::string explicacao = explicarErroConexao(token.error(), url);
        painel.Reconectando(explicacao);
        nucleo::logar("sem conexão para vincular: %s; nova tentativa em %s", explicacao,
                      nucleo::textoDuracao(espera));
        ctx.esperar(espera);
        // Doubled after the wait, so the log names the wait really used. With 1 s and 60 s the
        // waits run 1, 2, 4, 8, 16, 32, 60, 60.
        espera = std::min(espera * 2, esperaMax);
    }
    return {};
}

nucleo::Resultado<std::string> pedirVinculo(const nucleo::Contexto& ctx, const std::string& url,
                                            Painel& painel, const rede::OpcoesConexao& opcoes) {
    // A child context for this attempt alone: cancelling it leaves `ctx` running for the next one.
    auto [tentativa, cancelar] = nucleo::Contexto::comCancelamento(ctx);
    auto discada = rede::Conexao::discar(tentativa, url, opcoes);
    if (!discada) return nucleo::falha(discada.error());
    const std::shared_ptr<rede::Conexao> conexao = *discada;
    const ConexaoViva viva(conexao, tentativa, std::move(cancelar));
    if (auto s = conexao->escrever(tentativa, {.Tipo = hub::TipoMensagem::parear,
                                               .NomePC = plataforma::nomeDoComputador(),
                                               .IPLocal = ipLocal(url)});
        !s)
        return nucleo::falha(s.error());
    // A code may come more than once, each replacing the one on the panel; messages of other types
    // are skipped. Only `pareado` or a failed read ends the loop.
    for (;;) {
        auto m = conexao->ler(tentativa);
        if (!m) return nucleo::falha(m.error());
        if (m->Tipo == hub::TipoMensagem::codigo) {
            painel.AguardandoVinculo(m->Codigo);
            nucleo::logar("aguardando vínculo em Postos de biometria");
        } else if (m->Tipo == hub::TipoMensagem::pareado) {
            // An empty token must be a failure, because an empty result from vincular means
            // cancelled.
            if (m->Token.empty()) return nucleo::falha(nucleo::Erro("servidor mandou vínculo sem token"));
            return m->Token;
        }
    }
}

// Only the host is taken from the URL; one that cannot be parsed gives an empty address, and
// pairing goes on with it.
std::string ipLocal(const std::string& url) {
    auto u = hub::analisarURL(url);
    if (!u) return {};
    return plataforma::enderecoLocalPara(u->nome(), "443");
}

}  // namespace agente
