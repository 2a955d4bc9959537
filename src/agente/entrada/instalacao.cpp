/*
 * Installs and removes the station's service, both from one shared definition. Installing first
 * checks who could alter the running executable and stops if the check fails or finds a path open
 * to others.
 */
#include "agente/entrada/instalacao.hpp"

#include "agente/posto/servico.hpp"
#include "agente/produto.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/local_protegido.hpp"
#include "plataforma/processo.hpp"

namespace agente {

plataforma::DefinicaoServico definicaoDoServico() {
    return {
        nomeServico, tituloJanela,
        "Liga o leitor de digital deste computador ao Tavrino Didora (cadastro e identificação por digital).",
        "servico"};
}

nucleo::Status conferirLocalDoExecutavel(const std::filesystem::path& executavel) {
    // Three outcomes: an error means the check could not be made and refuses the installation, an
    // empty optional accepts the path, and a path inside names what can be altered, which may
    // differ from the executable.
    const auto alteravel = plataforma::caminhoAlteravelPorOutros(executavel);
    if (!alteravel) {
        return nucleo::falha(nucleo::erroF("conferir quem pode alterar %s: %w",
                                           plataforma::textoCaminho(executavel), alteravel.error()));
    }
    if (!*alteravel) return {};
    return nucleo::falha(nucleo::erroF(
        "o serviço não foi instalado: %s pode ser alterado por usuários sem direitos de administrador, e o "
        "serviço rodaria com direitos de administrador o que eles pusessem no lugar de %s. Instale o pacote "
        "do Vestrio, ou copie o executável para %s e rode servico-instalar a partir de lá.",
        plataforma::textoCaminho(**alteravel), plataforma::textoCaminho(executavel),
        plataforma::textoCaminho(plataforma::pastaProtegidaDeProgramas())));
}

nucleo::Status instalarServico(const std::vector<std::string>&) {
    const auto executavel = plataforma::caminhoDoExecutavel();
    if (!executavel) return nucleo::falha(executavel.error());
    if (auto r = conferirLocalDoExecutavel(*executavel); !r) return r;
    // The path passed on is the one just checked. The qualified name calls the platform's
    // function, not this one again.
    return plataforma::instalarServico(definicaoDoServico(), *executavel);
}

// Removal does not check the executable's location, so it also works from a folder that installing
// would refuse.
nucleo::Status removerServico(const std::vector<std::string>&) {
    return plataforma::removerServico(definicaoDoServico());
}

}  // namespace agente
