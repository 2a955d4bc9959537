// The browser panel's local web server: the page, its files and four data routes, reachable only
// under a random secret path, with the exact listening address as Host and, for data, the
// "X-Conector: 1" header that a page of another site cannot send without being refused.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/api/respostas_http.hpp"
#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/erro.hpp"
#include "rede/http.hpp"

namespace agente {

struct InterfaceWeb {
    std::string segredo;  // 32 lowercase hexadecimal characters, the first segment of every path
    std::string host;     // "127.0.0.1:<port>", compared byte for byte with the Host header
    std::function<Estado()> estado;
    std::function<nucleo::Resultado<std::vector<Verificacao>>()> diagnostico;
    std::function<nucleo::Resultado<Verificacao>()> testarLeitura;
    std::function<nucleo::Resultado<std::string>()> pacoteSuporte;  // the support bundle's zip

    // Host check, secret prefix, security headers, then the page, a file or a data route.
    void ServeHTTP(const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) const;

  private:
    void pagina(rede::RespostaHTTP& resposta) const;
    void arquivo(rede::RespostaHTTP& resposta, std::string_view nome) const;
    void api(const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta, std::string_view rota) const;
};

// 16 bytes from the system's secure random source as 32 lowercase hexadecimal characters.
nucleo::Resultado<std::string> novoSegredo();

// {"erro": mensagem} with the status.
void erroJSON(rede::RespostaHTTP& resposta, int status, std::string_view mensagem);

// The value's JSON form (`paraJSON`) with status 200, or, for an error, 502 with {"erro": its text}.
template <class T, class ParaJSON>
void responderOuErro(rede::RespostaHTTP& resposta, const nucleo::Resultado<T>& valor, ParaJSON paraJSON) {
    if (!valor) return erroJSON(resposta, 502, valor.error().mensagem());
    resposta.status = 200;
    responderJSON(resposta, paraJSON(*valor));
}

// Opens the address in the user's default browser; a browser that cannot be started is ignored.
void abrirNoNavegador(const std::string& endereco);

}  // namespace agente
