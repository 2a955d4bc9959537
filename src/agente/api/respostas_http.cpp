/*
 * Fills in the headers and body of a reply for the three answer forms of the local servers, along
 * with the status where the form fixes one. The text and JSON forms add a line feed to the body,
 * while the zip is moved in with its bytes unchanged.
 */
#include "agente/api/respostas_http.hpp"

namespace agente {

void responderTexto(rede::RespostaHTTP& resposta, int status, std::string_view texto) {
    resposta.status = status;
    resposta.definirCabecalho("Content-Type", "text/plain; charset=utf-8");
    resposta.definirCabecalho("X-Content-Type-Options", "nosniff");
    resposta.corpo = std::string(texto) + "\n";
}

void responderJSON(rede::RespostaHTTP& resposta, std::string_view json) {
    resposta.definirCabecalho("Content-Type", "application/json; charset=utf-8");
    resposta.corpo = std::string(json) + "\n";
}

void responderPacote(rede::RespostaHTTP& resposta, std::string zip) {
    resposta.status = 200;
    resposta.definirCabecalho("Content-Type", "application/zip");
    resposta.definirCabecalho("Content-Disposition", "attachment; filename=\"vestrio-suporte.zip\"");
    resposta.corpo = std::move(zip);
}

}  // namespace agente
