#include "plataforma/png.hpp"

#include <cstring>

#include "nucleo/formatacao.hpp"

namespace plataforma {

nucleo::Status conferirDimensoes(const ImagemCinza& imagem) {
    if (imagem.largura > 0 && imagem.altura > 0 &&
        imagem.pixels.size() == size_t(imagem.largura) * size_t(imagem.altura))
        return {};
    return nucleo::falha(nucleo::erroF("codificar PNG: imagem %dx%d com %d bytes de pixels", imagem.largura,
                                       imagem.altura, imagem.pixels.size()));
}

nucleo::Status conferirTamanhoDeclarado(std::span<const std::uint8_t> png) {
    // Signature (8 bytes), chunk length (4), "IHDR", width and height as big-endian 32-bit numbers.
    constexpr std::size_t kTipo = 12, kLargura = 16, kAltura = 20;
    if (png.size() < kAltura + 4 || std::memcmp(png.data() + kTipo, "IHDR", 4) != 0) return {};
    const auto numero = [&png](std::size_t i) {
        return (std::uint64_t{png[i]} << 24) | (std::uint64_t{png[i + 1]} << 16) |
               (std::uint64_t{png[i + 2]} << 8) | std::uint64_t{png[i + 3]};
    };
    const std::uint64_t largura = numero(kLargura), altura = numero(kAltura);
    if (largura * altura <= kPixelsMaximosPNG) return {};
    return nucleo::falha(nucleo::erroF(
        "png: a imagem declara %dx%d pixels, mais que o máximo aceito de %d pixels (%dx%d); use a imagem "
        "de uma digital",
        largura, altura, kPixelsMaximosPNG, kLadoReferenciaPNG, kLadoReferenciaPNG));
}

}  // namespace plataforma
