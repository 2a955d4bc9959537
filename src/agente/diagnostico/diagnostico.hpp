// The "diagnosticar" command: the readiness report of this PC, every check in a fixed order.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "agente/diagnostico/verificacao.hpp"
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
};

// The checks of this computer.
ChecagensDiagnostico checagensDoSistema();

// diagnosticar [-leitura] [-url URL]: the header, the report on `saida`, option errors on `erros`;
// fails with "diagnóstico encontrou problemas" when a check failed.
nucleo::Status comandoDiagnosticar(const std::vector<std::string>& args, std::ostream& saida,
                                   std::ostream& erros,
                                   const ChecagensDiagnostico& checagens = checagensDoSistema());

}  // namespace agente
