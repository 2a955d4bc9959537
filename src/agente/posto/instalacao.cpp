/*
 * Installs and removes the station's service from one shared definition, so that both operations
 * always name the same service. The command arguments are ignored, and the platform call's status
 * is returned unchanged.
 */
#include "agente/posto/instalacao.hpp"

#include "agente/posto/servico.hpp"
#include "agente/produto.hpp"

namespace agente {

plataforma::DefinicaoServico definicaoDoServico() {
    return {
        nomeServico, tituloJanela,
        "Liga o leitor de digital deste computador ao Tavrino Didora (cadastro e identificação por digital).",
        "servico"};
}

nucleo::Status instalarServico(const std::vector<std::string>&) {
    return plataforma::instalarServico(definicaoDoServico());
}

nucleo::Status removerServico(const std::vector<std::string>&) {
    return plataforma::removerServico(definicaoDoServico());
}

}  // namespace agente
