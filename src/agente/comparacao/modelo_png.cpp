#include "agente/comparacao/modelo_png.hpp"

#include "nucleo/formatacao.hpp"
#include "plataforma/png.hpp"

namespace agente {

namespace {

nucleo::Resultado<plataforma::ImagemCinza> decodificar(std::span<const std::uint8_t> png) {
    auto imagem = plataforma::decodificarPNG(png);
    if (!imagem) return nucleo::falha(nucleo::erroF("decodificar png: %w", imagem.error()));
    return imagem;
}

}  // namespace

nucleo::Resultado<motor::Modelo> extrairPNG(std::span<const std::uint8_t> png, double dpi) {
    const auto imagem = decodificar(png);
    if (!imagem) return nucleo::falha(imagem.error());
    return motor::extrairCinza(imagem->largura, imagem->altura, imagem->pixels, dpi);
}

nucleo::Resultado<motor::CapturaAvaliada> avaliarPNG(std::span<const std::uint8_t> png, double dpi) {
    const auto imagem = decodificar(png);
    if (!imagem) return nucleo::falha(imagem.error());
    return motor::avaliarCinza(imagem->largura, imagem->altura, imagem->pixels, dpi);
}

}  // namespace agente
