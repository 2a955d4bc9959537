// Enumerations written as words: one table of each value's word, read both ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace nucleo {

template <typename Valor>
using Palavra = std::pair<Valor, std::string_view>;

// The word the table gives `valor`, or none for a value it does not list.
template <typename Valor, std::size_t N>
constexpr std::optional<std::string_view> palavraDe(const Palavra<Valor> (&tabela)[N], Valor valor) {
    for (const auto& [v, palavra] : tabela) {
        if (v == valor) return palavra;
    }
    return std::nullopt;
}

// The value whose word is `palavra`, byte for byte, or none for a word the table does not list.
template <typename Valor, std::size_t N>
constexpr std::optional<Valor> valorDe(const Palavra<Valor> (&tabela)[N], std::string_view palavra) {
    for (const auto& [v, p] : tabela) {
        if (p == palavra) return v;
    }
    return std::nullopt;
}

}  // namespace nucleo
