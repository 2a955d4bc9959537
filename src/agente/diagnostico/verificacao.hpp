// The result of one diagnostic check, its JSON form and the console report of a list of them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace agente {

// A failure when OK is false (whatever Aviso says); a warning when OK and Aviso are true; else a pass.
struct Verificacao {
    std::string Nome;
    bool OK = false;
    bool Aviso = false;
    std::string Detalhe;
    std::string Solucao;  // what to do; empty when nothing is to be done
};

inline Verificacao passou(std::string nome, std::string detalhe) {
    return {std::move(nome), true, false, std::move(detalhe), ""};
}

inline Verificacao passouComAviso(std::string nome, std::string detalhe) {
    return {std::move(nome), true, true, std::move(detalhe), ""};
}

inline Verificacao falhou(std::string nome, std::string detalhe, std::string solucao) {
    return {std::move(nome), false, false, std::move(detalhe), std::move(solucao)};
}

// {"Nome":...,"OK":...,"Aviso":...,"Detalhe":...,"Solucao":...}: every key always present.
std::string jsonVerificacao(const Verificacao& v);
// A JSON array of checks in their order.
std::string jsonVerificacoes(const std::vector<Verificacao>& verificacoes);

// Writes each check: label, title, detail and, for a failure, how to fix it; returns the number of
// failures.
int imprimirVerificacoes(std::ostream& saida, const std::vector<Verificacao>& verificacoes);

// Writes each check and the closing line; returns the number of failures.
int imprimirDiagnostico(std::ostream& saida, const std::vector<Verificacao>& verificacoes);

}  // namespace agente
