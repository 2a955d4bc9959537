// The reply forms of the station's local HTTP servers: the plain-text reply (an error or refusal), the
// JSON reply and the support bundle's download.
#pragma once

#include <string>
#include <string_view>

#include "rede/http.hpp"

namespace agente {

// The status, "text/plain; charset=utf-8", "X-Content-Type-Options: nosniff" and the text with a line
// feed as the body.
void responderTexto(rede::RespostaHTTP& resposta, int status, std::string_view texto);

// "application/json; charset=utf-8" and the JSON value with a line feed; the status stays as set
// before (200 unless changed).
void responderJSON(rede::RespostaHTTP& resposta, std::string_view json);

// The support bundle as a download: status 200, "application/zip", named "vestrio-suporte.zip".
void responderPacote(rede::RespostaHTTP& resposta, std::string zip);

}  // namespace agente
