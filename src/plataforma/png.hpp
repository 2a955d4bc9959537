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
// Images declaring more than kPixelsMaximosPNG pixels are refused before the decoder reads them.
nucleo::Resultado<ImagemCinza> decodificarPNG(std::span<const std::uint8_t> png);

// The most pixels a decoded image may have: 4096 x 4096, far above any fingerprint reader's image, and
// few enough that a small file declaring huge dimensions cannot exhaust the memory.
inline constexpr std::uint64_t kLadoReferenciaPNG = 4096;
inline constexpr std::uint64_t kPixelsMaximosPNG = kLadoReferenciaPNG * kLadoReferenciaPNG;

// Fails, saying so, when the IHDR chunk (first after the signature) declares more pixels than
// kPixelsMaximosPNG. Bytes that do not start that way pass: the decoder refuses them.
nucleo::Status conferirTamanhoDeclarado(std::span<const std::uint8_t> png);

// Fails unless both sizes are positive and the pixels are exactly `largura` x `altura`.
nucleo::Status conferirDimensoes(const ImagemCinza& imagem);

// An 8-bit greyscale PNG without ancillary chunks.
nucleo::Resultado<std::vector<std::uint8_t>> codificarPNG(const ImagemCinza& imagem);

}  // namespace plataforma
