#include "agente/bandeja/executar_bandeja.hpp"

#include "agente/produto.hpp"
#include "plataforma/icone_bandeja.hpp"
#include "plataforma/instancia_unica.hpp"

namespace agente {

nucleo::Status executarBandeja(plataforma::Processo& processo, ServicoLocal servico) {
    const plataforma::InstanciaUnica instancia(nomeInstanciaBandeja);
    if (!instancia.unica()) {
        processo.mensagem(
            tituloJanela,
            "O Vestrio já está aberto.\n\nClique no ícone perto do relógio (talvez escondido na "
            "setinha ^) para ver o status.");
        return {};
    }
    const auto icone = plataforma::novoIconeBandeja();
    Bandeja bandeja(*icone, std::move(servico), acoesDoSistema());
    auto rodou = icone->rodar([&bandeja] { bandeja.pronta(); });
    // The tasks still use the icon: they end before it goes away.
    bandeja.parar();
    return rodou;
}

}  // namespace agente
