// A raw capture as the biometric framework delivers it: a WINBIO_BIR whose standard data block is an
// ANSI INCITS 381 finger image record in the platform's in-memory (little-endian, padded) layout. Read
// from every capture on Windows; written by `capturar` on Linux, whose readers deliver the image alone,
// so that the raw side file has one form everywhere. Pure functions of their bytes, on every platform.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/png.hpp"

namespace plataforma {

// `ppi`: resolution in pixels per inch, written as both scan and image resolution.
std::vector<std::uint8_t> montarRegistroBIR(const ImagemCinza& imagem, std::uint16_t ppi);

struct ImagemDoRegistro {
    ImagemCinza Imagem;
    double DPI = 0;
};

// The image is a copy of the record's pixels, the resolution the horizontal image resolution in dots
// per inch (500 when the record gives none).
nucleo::Resultado<ImagemDoRegistro> decodificarBIR(std::span<const std::uint8_t> bir);

}  // namespace plataforma
