// The pieces of a fuzz input between its NUL bytes, for targets whose input is a list of texts; an
// empty input is an empty list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> separarEmNulos(const std::uint8_t* dados, size_t tamanho) {
    std::vector<std::string> partes;
    if (tamanho == 0) return partes;
    std::string_view resto(reinterpret_cast<const char*>(dados), tamanho);
    for (size_t fim; (fim = resto.find('\0')) != std::string_view::npos; resto.remove_prefix(fim + 1))
        partes.emplace_back(resto.substr(0, fim));
    partes.emplace_back(resto);
    return partes;
}
