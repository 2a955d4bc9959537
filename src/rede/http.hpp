// Requests and answers of the small HTTP servers on this computer (the service's local API and the
// tray's browser panel). Handlers see only these plain records, so they build and test without the HTTP
// library; the server turns the wire into them and back.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/texto.hpp"

namespace rede {

using CabecalhosHTTP = std::vector<std::pair<std::string, std::string>>;

// The first header with this name (ASCII case-insensitive), or nullptr.
inline const std::string* procurarCabecalho(const CabecalhosHTTP& cabecalhos, std::string_view nome) {
    for (const auto& [n, v] : cabecalhos)
        if (nucleo::igualSemCaixa(n, nome)) return &v;
    return nullptr;
}

struct PedidoHTTP {
    std::string metodo;         // as sent, e.g. "GET"
    std::string alvo;           // the request target as sent
    std::string caminho;        // the target's path, percent-decoded
    CabecalhosHTTP cabecalhos;  // as sent, in order

    const std::string* cabecalho(std::string_view nome) const { return procurarCabecalho(cabecalhos, nome); }
};

struct RespostaHTTP {
    int status = 200;
    CabecalhosHTTP cabecalhos;
    std::string corpo;

    const std::string* cabecalho(std::string_view nome) const { return procurarCabecalho(cabecalhos, nome); }

    // Sets the header to exactly this one value.
    void definirCabecalho(std::string_view nome, std::string valor) {
        std::erase_if(cabecalhos, [&](const auto& c) { return nucleo::igualSemCaixa(c.first, nome); });
        cabecalhos.emplace_back(std::string(nome), std::move(valor));
    }
};

// A plain-text answer, as the server gives to requests it refuses.
inline RespostaHTTP respostaDeTexto(int status, std::string texto) {
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(texto)};
}

// Called on the connection's own thread, once per request.
using ManipuladorHTTP = std::function<void(const PedidoHTTP&, RespostaHTTP&)>;

}  // namespace rede
