// Numbers stored little-endian in the framework's records (unit schemas, BIR headers), read a byte at a
// time so that neither alignment nor the host's byte order matters.
#pragma once

#include <cstdint>

namespace plataforma {

inline std::uint32_t lerU16(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8);
}

inline std::uint32_t lerU32(const std::uint8_t* p) {
    return lerU16(p) | (lerU16(p + 2) << 16);
}

}  // namespace plataforma
