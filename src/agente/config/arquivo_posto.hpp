// The document form of the station file "posto.json": the server address and the station token as
// sealed for this computer, and the reader the station is tied to, on their own, apart from where the
// file lives and how the token is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agente {

struct ArquivoPosto {
    std::string url;
    std::vector<std::uint8_t> tokenCifrado;  // empty when the station holds no token
    std::string leitor{};                    // the chosen reader's identity; empty: any reader

    friend bool operator==(const ArquivoPosto&, const ArquivoPosto&) = default;
};

// {"url": ..., "token_cifrado": base64}, indented by two spaces, and "leitor" after them when a reader
// is chosen (a station that uses any reader keeps the two members alone).
std::string escreverArquivoPosto(const ArquivoPosto& a);

// Keys match regardless of letter case, a later member overriding an earlier one; other keys are
// ignored; a missing key or a null value leaves the value empty. Nothing when the text is not a JSON
// object, a value of the known keys is not text, or the token is not standard base64.
std::optional<ArquivoPosto> lerArquivoPosto(std::string_view texto);

}  // namespace agente
