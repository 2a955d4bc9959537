// Decoding of the biometric record that a raw capture returns (WINBIO_BIR with an ANSI 381 standard
// block) into a grey image and its resolution.
#pragma once

#include <cstdint>
#include <span>

#include "nucleo/erro.hpp"
#include "plataforma/png.hpp"

namespace agente {

struct Captura {
    plataforma::ImagemCinza Imagem;
    double DPI = 0;
};

// A pure function of the bytes: the image is a copy of the record's pixels, the resolution the
// horizontal image resolution in dots per inch (500 when the record gives none).
nucleo::Resultado<Captura> decodificarBIR(std::span<const std::uint8_t> bir);

}  // namespace agente
