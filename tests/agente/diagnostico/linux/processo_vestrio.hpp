// The real executable as a child process for end-to-end tests: its environment changed per test, its
// standard input fed from a text or a terminal of its own, its output collected, and signals sent to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agente/ligacao/painel.hpp"

namespace teste {

struct Resultado {
    int codigo = -1;  // exit status; -1 when it did not end by itself
    int sinal = 0;    // the signal that ended it, when one did (not the test's kill after its limit)
    std::string saida;
    std::string erros;
};

// Variables to set (a value) or to remove (nothing) in the child's environment.
using MudancasAmbiente = std::map<std::string, std::optional<std::string>>;

class ProcessoVestrio {
  public:
    // Standard input from `entrada` (then end of input); output and errors into files. `envoltorio`: a
    // program with its options that starts the executable, given the executable and `args` after them
    // (umockdev-run replaying a recorded reader); empty, the executable starts by itself.
    ProcessoVestrio(const std::vector<std::string>& args, const MudancasAmbiente& ambiente,
                    const std::string& entrada = "", const std::vector<std::string>& envoltorio = {});
    ~ProcessoVestrio();
    ProcessoVestrio(const ProcessoVestrio&) = delete;
    ProcessoVestrio& operator=(const ProcessoVestrio&) = delete;

    bool rodando();
    void sinal(int numero);
    pid_t pid() const { return pid_; }
    // Waits for the end (killing the child after `limite`) and returns what it wrote.
    Resultado esperar(std::chrono::seconds limite = std::chrono::seconds(60));

  private:
    pid_t pid_ = -1;
    std::optional<int> codigo_;
    int sinal_ = 0;
    std::filesystem::path pasta_;
};

// The state the service reports through its local API, once `pronto` accepts it (or the last one seen
// when the limit passes first).
agente::Estado esperarEstado(const std::function<bool(const agente::Estado&)>& pronto,
                             std::chrono::seconds limite = std::chrono::seconds(20));
// Once it shows `situacao`.
agente::Estado esperarSituacao(agente::SituacaoPosto situacao,
                               std::chrono::seconds limite = std::chrono::seconds(20));

// Runs the executable on a pseudo-terminal of its own as its standard input, output and error, and plays a
// dialogue: for each (prompt, answer), waits until the prompt shows on the screen and types the answer.
// Returns everything the terminal showed, and the exit status.
Resultado dialogarNoTerminal(const std::vector<std::string>& args, const MudancasAmbiente& ambiente,
                             const std::vector<std::pair<std::string, std::string>>& dialogo);

}  // namespace teste
