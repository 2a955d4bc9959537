// Reading back the JSON forms the local API carries: the status record and the diagnostic checks (their
// writing is jsonEstado and jsonVerificacao, beside their types).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/erro.hpp"

namespace agente {

// Readers: keys match in any letter case, unknown keys and nulls are skipped, missing keys stay empty or
// zero; a value of the wrong type, or a text that is not JSON, fails.
nucleo::Resultado<Estado> lerEstadoJSON(std::string_view json);
nucleo::Resultado<Verificacao> lerVerificacaoJSON(std::string_view json);
nucleo::Resultado<std::vector<Verificacao>> lerVerificacoesJSON(std::string_view json);

}  // namespace agente
