// The "diagnosticar" command: the readiness report of this PC, every check in a fixed order.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/erro.hpp"

namespace agente {

// The checks the command runs; tests put their own in place.
struct ChecagensDiagnostico {
    std::function<bool()> elevado;
    std::function<Verificacao()> administrador;
    std::function<Verificacao()> servicoBiometria;
    std::function<Verificacao()> leitorUSB;
    std::function<Verificacao()> wbf;
    std::function<Verificacao()> imagemPura;
    std::function<Verificacao(const std::string& url, const std::string& token)> configuracao;
    std::function<Verificacao(const std::string& url)> conexao;
    std::function<Verificacao()> leituraTeste;
    std::function<std::string()> leitores;  // the readers' listing for the support bundle
    // The service's state for the support bundle (-pacote): only the entry, which reaches the service's
    // local API, can set it; checagensDoSistema leaves it empty.
    std::function<Estado()> estadoDoServico;
};

// The checks of this computer.
ChecagensDiagnostico checagensDoSistema();

// diagnosticar [-leitura] [-url URL] [-pacote ARQUIVO.zip]: the header, the report on `saida`, option
// errors on `erros`; with -pacote, the support bundle written to that file after the report. Fails when
// the bundle cannot be written, else with "diagnóstico encontrou problemas" when a check failed.
nucleo::Status comandoDiagnosticar(const std::vector<std::string>& args, std::ostream& saida,
                                   std::ostream& erros,
                                   const ChecagensDiagnostico& checagens = checagensDoSistema());

}  // namespace agente
