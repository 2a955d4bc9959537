// What the support bundle never carries: the station's token in any form, and passwords.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agente {

inline constexpr std::string_view mascaraSegredo = "***";

// The station file with the value of every secret member replaced by "***" when not empty: a key that
// names a token, a password, a secret or a ciphered value (such as "token_cifrado"); a password inside an
// address ("http://usuario:senha@host") is replaced as well. Written indented by two spaces, members in
// their order. Nothing when the text is not a JSON object.
std::optional<std::string> arquivoPostoMascarado(std::string_view texto);

// `texto` with every occurrence of each non-empty secret replaced by "***".
std::string semSegredos(std::string texto, const std::vector<std::string>& segredos);

}  // namespace agente
