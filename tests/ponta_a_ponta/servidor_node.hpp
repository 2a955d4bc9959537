// The Node.js test server (ferramentas/servidor-teste) as a child process: its JSON event lines are
// read from its standard output and commands written to its standard input.
#pragma once

#include <sys/types.h>

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace teste {

class ServidorNode {
  public:
    explicit ServidorNode(const std::vector<std::string>& argumentos = {});
    ~ServidorNode();
    ServidorNode(const ServidorNode&) = delete;
    ServidorNode& operator=(const ServidorNode&) = delete;

    std::string url(const std::string& caminho = "/agente") const;
    const std::filesystem::path& pasta() const { return pasta_; }

    // The next event named `nome` (earlier events of other names are skipped); an empty object when none
    // arrives within the limit.
    boost::json::object esperar(const std::string& nome,
                                std::chrono::milliseconds limite = std::chrono::seconds(10));
    // The same for the next event named any of `nomes`.
    boost::json::object esperarUmDe(const std::vector<std::string>& nomes,
                                    std::chrono::milliseconds limite = std::chrono::seconds(10));
    void comando(const std::string& linha);

  private:
    std::string proximaLinha(std::chrono::steady_clock::time_point limite);

    pid_t pid_ = -1;
    int entrada_ = -1;  // the child's standard input
    int saida_ = -1;    // the child's standard output
    std::string pendente_;
    std::filesystem::path pasta_;
    int porta_ = 0;
};

}  // namespace teste
