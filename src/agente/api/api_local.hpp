// The service's local API: the handler of its four routes (state, diagnostics, test read, reload), the
// service's own diagnostic list.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "agente/diagnostico/diagnostico.hpp"
#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/erro.hpp"
#include "rede/http.hpp"

namespace agente {

struct apiLocal {
    Painel& painel;                                          // source of "/estado"
    std::function<std::vector<Verificacao>()> diagnosticar;  // the service's diagnostic list
    std::function<Verificacao()> testarLeitura;
    std::function<void()> recarregar;  // offers one reload signal to the station supervisor
    std::function<nucleo::Resultado<std::string>()> pacoteSuporte;  // the support bundle's zip

    // GET "/estado", "/diagnostico" and "/pacote-suporte", POST "/testar-leitura" and "/recarregar"; paths
    // and methods compared exactly. A wrong method on a POST route is 405, on a GET route 404. A bundle that
    // cannot be made is a 500 with the reason as text.
    void ServeHTTP(const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) const;
};

// The service's checks: reader, biometric framework, raw images, pairing as `estado` shows it, and the
// connection to the server that the station file names (the built-in server without one). Environment
// variables play no part.
std::vector<Verificacao> diagnosticoDoServico(const Estado& estado,
                                              const ChecagensDiagnostico& checagens = checagensDoSistema());

}  // namespace agente
