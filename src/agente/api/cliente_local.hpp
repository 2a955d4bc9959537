// The client of the service's local API, used by the tray and the browser panel. Each request opens its
// own connection to the service's local channel and closes it after the answer.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/contexto.hpp"

namespace agente {

// An answer of 300 or more, carried by the error "serviço do conector respondeu " + the reason phrase.
struct erroAPILocal {
    int status = 0;
};

// Decodes a body of an answer below 300.
using DestinoJSON = std::function<nucleo::Status(std::string_view corpo)>;

class clienteLocal {
  public:
    // One request to "http://conector" + `caminho`, without body, bounded by `limite` inside `ctx`. Fails
    // when the service cannot be reached or answers too late, with an erroAPILocal for a status of 300 or
    // more, or with the destination's decoding error.
    nucleo::Status obter(const nucleo::Contexto& ctx, std::string_view metodo, std::string_view caminho,
                         nucleo::Duracao limite, const DestinoJSON& destino = nullptr) const;

    // GET "/estado" within 5 s. Never fails: without an answer, the situation "servico_parado" with the
    // failure's text as the detail and nothing else.
    agente::Estado Estado() const;
    // GET "/diagnostico" within 90 s.
    nucleo::Resultado<std::vector<Verificacao>> Diagnostico() const;
    // POST "/testar-leitura" within 45 s (the service waits up to 30 s for a finger).
    nucleo::Resultado<Verificacao> TestarLeitura() const;
    // GET "/pacote-suporte" within 90 s (the bundle holds a diagnostic run): the zip's bytes.
    nucleo::Resultado<std::string> PacoteSuporte() const;
    // POST "/recarregar" within 5 s: the service only offers a signal and answers at once.
    nucleo::Status Recarregar() const;
};

clienteLocal novoClienteLocal();

}  // namespace agente
