// Any bytes given to the record decoder: no crash, no read outside the input (AddressSanitizer), and a
// decoded image always has exactly width x height pixels taken from inside the record.
#include <cstdlib>

#include "plataforma/winbio/registro_bir.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    auto captura = plataforma::decodificarBIR(std::span(dados, tamanho));
    if (!captura) return 0;
    const auto& img = captura->Imagem;
    const size_t pixels = size_t(img.largura) * size_t(img.altura);
    if (img.largura <= 0 || img.altura <= 0 || img.pixels.size() != pixels || pixels + 56 > tamanho ||
        !(captura->DPI > 0))
        std::abort();
    return 0;
}
