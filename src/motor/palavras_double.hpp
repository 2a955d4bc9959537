// The two 32-bit halves of a double, as fdlibm's algorithms read and build them: the high half holds
// the sign, the exponent and the top 20 bits of the fraction.
#pragma once

#include <bit>
#include <cstdint>

namespace motor::palavras {

inline std::int32_t alta(double x) {
    return static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

inline std::uint32_t baixa(double x) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x));
}

inline double montar(std::int32_t alto, std::uint32_t baixo) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(alto)) << 32 | baixo);
}

// x with the low 32 bits of its fraction cleared: a head whose products with short factors are exact.
inline double semBaixa(double x) {
    return montar(alta(x), 0);
}

}  // namespace motor::palavras
