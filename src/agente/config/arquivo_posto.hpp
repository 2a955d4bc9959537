// The document form of the station file "posto.json": the server address and the station token as
// sealed for this computer, the reader the station is tied to and the station's proxy (its user and
// password sealed like the token), on their own, apart from where the file lives and how the secrets are
// opened.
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
    std::string proxy{};                     // the proxy's address without user and password; may be empty
    std::vector<std::uint8_t> credenciaisProxyCifradas{};  // "usuario:senha" as typed; empty when none
    std::optional<int> qualidadeMinima{};  // the grade 1 to 100 every capture must reach; none: any

    friend bool operator==(const ArquivoPosto&, const ArquivoPosto&) = default;
};

// {"url": ..., "token_cifrado": base64}, indented by two spaces; "leitor" follows when a reader is
// chosen, then "proxy" and "proxy_credenciais_cifradas" (base64) with a proxy, then "qualidade_minima"
// with a minimum, so a station that uses any reader, no proxy of its own and no minimum keeps the two
// members alone.
std::string escreverArquivoPosto(const ArquivoPosto& a);

// Keys match regardless of letter case, a later member overriding an earlier one; other keys are
// ignored; a missing key or a null value leaves the value empty. Nothing when the text is not a JSON
// object, a value of the known keys is not text, or a sealed value is not standard base64. A
// "qualidade_minima" that is not a whole number from 1 to 100 counts as absent (a hand-edited value
// never costs the station its token).
std::optional<ArquivoPosto> lerArquivoPosto(std::string_view texto);

}  // namespace agente
