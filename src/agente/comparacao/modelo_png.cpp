#include "agente/comparacao/modelo_png.hpp"

#include "nucleo/formatacao.hpp"
#include "plataforma/png.hpp"

namespace agente {

nucleo::Resultado<motor::Modelo> extrairPNG(std::span<const std::uint8_t> png, double dpi) {
    auto imagem = plataforma::decodificarPNG(png);
    if (!imagem) return nucleo::falha(nucleo::erroF("decodificar png: %w", imagem.error()));
    return motor::extrairCinza(imagem->largura, imagem->altura, imagem->pixels, dpi);
}

}  // namespace agente
