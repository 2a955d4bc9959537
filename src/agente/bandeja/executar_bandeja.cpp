/*
 * Keeps one tray per session and turns wake-ups from other processes into panel openings. The
 * launcher first tries to wake a running tray and becomes the tray itself when none answers. Once
 * the icon is ready, a listener thread passes wake-ups to the tray; after the icon's loop ends,
 * the listener stops first and the tray's tasks second.
 */
#include "agente/bandeja/executar_bandeja.hpp"

#include <optional>
#include <thread>

#include "agente/produto.hpp"
#include "plataforma/icone_bandeja.hpp"
#include "plataforma/instancia_unica.hpp"

namespace agente {

void ouvirPedidosDePainel(plataforma::Chamado& chamado, const std::function<void()>& abrir,
                          const RelogioBandeja& relogio) {
    std::optional<std::chrono::steady_clock::time_point> ultimo;
    while (chamado.esperar()) {
        const auto agora = relogio();
        // Dropped wake-ups do not restart the interval: of wake-ups at 0.0, 0.6 and 1.2 s, the
        // second is dropped and the third opens the panel.
        if (ultimo && agora - *ultimo < intervaloEntrePedidosDePainel) continue;
        ultimo = agora;
        abrir();
    }
}

nucleo::Status executarBandeja(plataforma::Processo& processo, ServicoLocal servico, AoIniciar aoIniciar) {
    const plataforma::InstanciaUnica instancia(nomeInstanciaBandeja);
    if (instancia.recusa()) return nucleo::falha(*instancia.recusa());
    if (!instancia.unica()) {
        processo.mensagem(
            tituloJanela,
            "O Vestrio já está aberto.\n\nClique no ícone perto do relógio (talvez escondido na "
            "setinha ^) para ver o status.");
        return {};
    }
    const auto icone = plataforma::novoIconeBandeja();
    if (!icone) return nucleo::falha(icone.error());
    Bandeja bandeja(**icone, std::move(servico), acoesDoSistema());
    plataforma::Chamado chamado(nomeChamadoPainel);
    std::thread ouvinte;
    auto rodou = (*icone)->rodar([&] {
        bandeja.pronta();
        // abrirPainelSemIcone runs whatever aoIniciar says; when it has opened the panel, the
        // request is skipped so that it does not open twice.
        if (!bandeja.abrirPainelSemIcone() && aoIniciar == AoIniciar::AbrirPainel) bandeja.pedirPainel();
        ouvinte = std::thread([&] { ouvirPedidosDePainel(chamado, [&] { bandeja.pedirPainel(); }); });
    });
    // The tasks still use the icon: they end before it goes away.
    chamado.encerrar();
    // Not joinable when the loop ended without its ready callback. The join comes before parar
    // because the listener still calls into bandeja.
    if (ouvinte.joinable()) ouvinte.join();
    bandeja.parar();
    return rodou;
}

nucleo::Status abrirPainelPelaBandeja(plataforma::Processo& processo, ServicoLocal servico) {
    if (plataforma::chamar(nomeChamadoPainel)) return {};
    return executarBandeja(processo, std::move(servico), AoIniciar::AbrirPainel);
}

}  // namespace agente
