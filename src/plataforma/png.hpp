// PNG for 8-bit grey images: encoding on every capture's path, decoding for the fingerprint engine.
// Linux uses Debian's libraries; Windows the Windows Imaging Component.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nucleo/erro.hpp"

namespace plataforma {

// Row-major 8-bit grey pixels, `largura` x `altura`.
struct ImagemCinza {
    int largura = 0;
    int altura = 0;
    std::vector<std::uint8_t> pixels;
};

// Any PNG colour type and depth comes back as 8-bit grey (luma of the colour composited on black).
nucleo::Resultado<ImagemCinza> decodificarPNG(std::span<const std::uint8_t> png);

// Fails unless both sizes are positive and the pixels are exactly `largura` x `altura`.
nucleo::Status conferirDimensoes(const ImagemCinza& imagem);

// An 8-bit greyscale PNG without ancillary chunks.
nucleo::Resultado<std::vector<std::uint8_t>> codificarPNG(const ImagemCinza& imagem);

}  // namespace plataforma
