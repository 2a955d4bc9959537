// Grey level of a colour pixel, the same on every platform: 16-bit channels, colour premultiplied by
// alpha (composited on black), weights 0.299/0.587/0.114 in 16.16 fixed point.
#pragma once

#include <cstdint>

namespace plataforma {

// r, g, b and a are 16-bit channels not yet multiplied by alpha.
inline std::uint8_t lumaCinza(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    r = r * a / 0xFFFF;
    g = g * a / 0xFFFF;
    b = b * a / 0xFFFF;
    return static_cast<std::uint8_t>((19595 * r + 38470 * g + 7471 * b + (1u << 15)) >> 24);
}

}  // namespace plataforma
