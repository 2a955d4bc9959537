// The engine's template (and grade) of a PNG image: the image decoded by the platform, then extracted by the
// engine.
#pragma once

#include <cstdint>
#include <span>

#include "motor/motor.hpp"
#include "nucleo/erro.hpp"

namespace agente {

// The template of a PNG image captured at `dpi`; an image that cannot be decoded fails with
// "decodificar png: " and the decoder's reason.
nucleo::Resultado<motor::Modelo> extrairPNG(std::span<const std::uint8_t> png, double dpi);

// The template and grade of a PNG image captured at `dpi`, from one extraction; decoding fails as above.
nucleo::Resultado<motor::CapturaAvaliada> avaliarPNG(std::span<const std::uint8_t> png, double dpi);

}  // namespace agente
