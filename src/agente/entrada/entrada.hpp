// The process entry: picks the role or console command from the first argument, relaunches elevated
// where needed and turns every outcome into an exit code, console lines or a message box.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/processo.hpp"

namespace agente {

using Manipulador = std::function<nucleo::Status(const std::vector<std::string>& args)>;

struct TabelasDeDespacho {
    std::map<std::string, Manipulador> papeis;
    std::map<std::string, Manipulador> comandos;
};

// The tables of the real executable.
TabelasDeDespacho tabelasDoExecutavel();

struct Terminal {
    std::istream& entrada;
    std::ostream& saida;
    std::ostream& erros;
};

// Runs the whole choice for the arguments after the program path and returns the exit code:
// 0 success, 1 failure, 2 a first argument that names no role and no command.
int executar(std::vector<std::string> args, const TabelasDeDespacho& tabelas, plataforma::Processo& processo,
             Terminal& terminal);

// A role's failure: the log line "papel: erro" and, but for the service, a message box.
void registrarErroGrafico(plataforma::Processo& processo, const std::string& papel, const nucleo::Erro& erro);

// The usage text, in this system's words.
std::string textoUso();

}  // namespace agente
