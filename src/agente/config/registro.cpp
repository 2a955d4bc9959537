#include "agente/config/registro.hpp"

#include <memory>

#include "agente/config/configuracao.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"

namespace agente {

std::filesystem::path caminhoLog() {
    return pastaDados() / "conector.log";
}

void prepararLog() {
    const std::filesystem::path pasta = pastaDados();
    (void)plataforma::criarPastas(pasta, 0755);
    if (auto r = plataforma::aplicarACL(pasta, plataforma::Protecao::pastaDados); !r) {
        nucleo::logar("proteger %s: %v", plataforma::textoCaminho(pasta), r.error());
    }
    const std::filesystem::path log = caminhoLog();
    if (const auto tamanho = plataforma::tamanhoArquivo(log); tamanho && *tamanho > limiteRotacaoLog) {
        std::filesystem::path anterior = log;
        anterior += ".1";
        (void)plataforma::renomearSubstituindo(log, anterior);
    }
    auto arquivo = plataforma::abrirParaAcrescentar(log);
    if (!arquivo) return;
    // The file stays open, shared by every line of the process, until the process ends.
    std::shared_ptr<plataforma::ArquivoAnexavel> destino = std::move(*arquivo);
    nucleo::definirDestinoLog([destino](std::string_view linha) { destino->acrescentar(linha); });
}

}  // namespace agente
