// Any bytes from a readers' process: the frames rebuilt from them, and every body read as each message,
// neither crash nor read outside the input (AddressSanitizer); what is accepted keeps its limits.
#include <cstdlib>

#include "plataforma/linux/filho_leitores/protocolo.hpp"

using namespace plataforma::filho;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    const std::span<const std::uint8_t> bytes(dados, tamanho);
    Remontador r;
    r.acrescentar(bytes);
    for (auto q = r.proximo(); q && *q; q = r.proximo())
        if ((*q)->corpo.size() > kMaiorCorpo) std::abort();

    if (auto amostra = lerAmostra(bytes)) {
        const auto& img = amostra->Imagem;
        if (img.largura <= 0 || img.altura <= 0 || img.largura > kMaiorLado || img.altura > kMaiorLado ||
            img.pixels.size() != std::size_t(img.largura) * std::size_t(img.altura) || !(amostra->DPI > 0))
            std::abort();
    }
    if (auto lista = lerLista(bytes); lista && lista->size() > kMaisLeitores) std::abort();
    if (auto acesso = lerAcesso(bytes); acesso && acesso->Recusas.size() > kMaisLeitores) std::abort();
    if (auto falha = lerFalha(bytes); falha && falha->mensagem().empty()) std::abort();
    (void)lerVersao(bytes);
    (void)lerFoco(bytes);
    return 0;
}
