// How the tray shows a state: the colour of its icon and the text of its tooltip and status item.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "agente/ligacao/painel.hpp"

namespace agente {

// The most characters the tray shows in one text (the notification area's tooltip holds 127).
inline constexpr std::size_t limiteTextoBandeja = 127;

// The text as it is when it has at most 127 characters (code points); otherwise its first 126
// followed by "…".
std::string encurtar(std::string_view texto);

struct Aparencia {
    std::string cor;  // "verde", "amarelo" or "vermelho", the name of the icon file
    std::string texto;
};

Aparencia aparencia(const Estado& estado);

}  // namespace agente
