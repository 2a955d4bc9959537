// The capture grade as the log, the panel and the test read put it.
#pragma once

#include <string>
#include <string_view>

#include "motor/qualidade.hpp"

namespace agente {

// "qualidade 78 (regular), 41 minúcias".
std::string textoQualidade(const motor::Qualidade& qualidade);

// What the user can do for a better capture.
inline constexpr char dicaLeituraRuim[] =
    "limpe o vidro do leitor com pano seco, encoste o dedo inteiro, parado; dedo muito seco ou molhado "
    "também atrapalha";

// The hint for a grade under "boa"; empty for a "boa" one.
std::string_view dicaQualidade(const motor::Qualidade& qualidade);

// A capture under the grade asked for, and what to do: "qualidade 20 (ruim), 5 minúcias, abaixo da
// mínima 60: limpe o vidro ...; encoste o dedo de novo" (without the hint for a "boa" grade).
std::string textoAbaixoDaMinima(const motor::Qualidade& qualidade, int minimo);

}  // namespace agente
