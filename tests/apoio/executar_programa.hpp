// Test support: runs a program to its end with its standard output and error captured in files of a
// test folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace teste {

struct Execucao {
    int codigo = -1;
    std::string saida;
    std::string erros;
};

// Runs `programa` with `args` (no standard input) and waits for it; "saida.txt" and "erros.txt" in
// `pasta` keep what it wrote.
Execucao executarPrograma(const std::filesystem::path& programa, const std::vector<std::string>& args,
                          const std::filesystem::path& pasta);

}  // namespace teste
