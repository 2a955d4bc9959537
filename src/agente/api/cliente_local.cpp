/*
 * Speaks HTTP over the service's local channel and turns each answer into a value or an error. The
 * public calls go through obter, which sets the deadline, opens a channel, sends one request,
 * judges the status and hands the body to a destination function. The callers own the variable
 * that the destination fills, so it must outlive the call to obter. No state is kept between
 * calls.
 */
#include "agente/api/cliente_local.hpp"

#include "agente/api/registros_json.hpp"
#include "nucleo/formatacao.hpp"
#include "rede/cliente_http.hpp"
#include "rede/frases_http.hpp"

namespace agente {
namespace {

using namespace std::chrono_literals;

nucleo::Erro erroDeStatus(int status) {
    return nucleo::Erro::comCarga("serviço do conector respondeu " + rede::frasePadraoHTTP(status),
                                  erroAPILocal{status});
}

// Why a request that ran out of its context failed: the time limit, or the caller's cancellation.
nucleo::Erro erroDeContexto(const nucleo::Erro& fim, nucleo::Duracao limite) {
    if (fim == nucleo::errPrazoExcedido())
        return nucleo::Erro(nucleo::formatar("o serviço do conector não respondeu em %v", limite), fim);
    return nucleo::Erro("pedido ao serviço do conector cancelado", fim);
}

// A decoder that stores what `ler` makes of the body into `destino`.
template <class T, class Leitor>
DestinoJSON para(T& destino, Leitor ler) {
    // Captures `destino` by reference and the reader by copy. The target is written only after a
    // successful read; on a failure it keeps its earlier value.
    return [&destino, ler](std::string_view corpo) -> nucleo::Status {
        auto r = ler(corpo);
        if (!r) return nucleo::falha(r.error());
        destino = std::move(*r);
        return {};
    };
}

}  // namespace

nucleo::Status clienteLocal::obter(const nucleo::Contexto& ctx, std::string_view metodo,
                                   std::string_view caminho, nucleo::Duracao limite,
                                   const DestinoJSON& destino) const {
    const auto [pedidoCtx, cancelar] = nucleo::Contexto::comPrazo(ctx, limite);
    // A failed dial or exchange may be only the effect of the context ending, so the context is
    // asked first; the error `e` is reported only while the context is still live.
    const auto falhou = [&](const nucleo::Erro& e) {
        if (auto fim = pedidoCtx.erro()) return erroDeContexto(*fim, limite);
        return nucleo::erroF("não foi possível falar com o serviço do conector: %w", e);
    };
    // Dial and exchange share one deadline: a dial that takes 2 s of a 5 s limit leaves 3 s for
    // the answer.
    auto canal = plataforma::discarCanalLocal(pedidoCtx);
    if (!canal) return nucleo::falha(falhou(canal.error()));
    const rede::PedidoHTTP pedido{std::string(metodo),
                                  std::string(caminho),
                                  std::string(caminho),
                                  {{"Host", "conector"}, {"Connection", "close"}}};
    auto resposta = rede::trocarHTTP(pedidoCtx, **canal, pedido);
    if (!resposta) return nucleo::falha(falhou(resposta.error()));
    // The 204 of "/recarregar" passes as success; a 404 or 500 ends here and its body never
    // reaches the destination.
    if (resposta->status >= 300) return nucleo::falha(erroDeStatus(resposta->status));
    if (destino) return destino(resposta->corpo);
    return {};
}

agente::Estado clienteLocal::Estado() const {
    agente::Estado e;
    // The failure becomes a state of its own, so a caller that polls has one path to handle.
    if (auto r = obter(nucleo::Contexto::fundo(), "GET", "/estado", 5s, para(e, lerEstadoJSON)); !r)
        return agente::Estado{.Situacao = SituacaoPosto::servicoParado, .Detalhe = r.error().mensagem()};
    return e;
}

nucleo::Resultado<std::vector<Verificacao>> clienteLocal::Diagnostico() const {
    std::vector<Verificacao> lista;
    if (auto r =
            obter(nucleo::Contexto::fundo(), "GET", "/diagnostico", 90s, para(lista, lerVerificacoesJSON));
        !r)
        return nucleo::falha(r.error());
    return lista;
}

nucleo::Resultado<Verificacao> clienteLocal::TestarLeitura() const {
    Verificacao v;
    if (auto r =
            obter(nucleo::Contexto::fundo(), "POST", "/testar-leitura", 45s, para(v, lerVerificacaoJSON));
        !r)
        return nucleo::falha(r.error());
    return v;
}

nucleo::Resultado<std::string> clienteLocal::PacoteSuporte() const {
    std::string zip;
    const DestinoJSON guardar = [&zip](std::string_view corpo) -> nucleo::Status {
        // Copied, because `corpo` views the body of a response that is local to obter and gone
        // once it returns.
        zip = corpo;
        return {};
    };
    if (auto r = obter(nucleo::Contexto::fundo(), "GET", "/pacote-suporte", 90s, guardar); !r)
        return nucleo::falha(r.error());
    return zip;
}

nucleo::Status clienteLocal::Recarregar() const {
    return obter(nucleo::Contexto::fundo(), "POST", "/recarregar", 5s);
}

clienteLocal novoClienteLocal() {
    return {};
}

}  // namespace agente
