// Writes the service's systemd unit for an executable at a given path into a folder, named after the
// service, and prints the file's path: the package ships the very text that `servico-instalar` writes,
// made by the same code.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "agente/entrada/instalacao.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: " << argv[0] << " CAMINHO_DO_EXECUTAVEL PASTA\n";
        return 2;
    }
    const plataforma::DefinicaoServico definicao = agente::definicaoDoServico();
    const std::filesystem::path arquivo = std::filesystem::path(argv[2]) / (definicao.nome + ".service");
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida << plataforma::textoUnidadeSystemd(definicao, argv[1]);
    if (!saida.flush()) {
        std::cerr << "não foi possível gravar " << arquivo.string() << "\n";
        return 1;
    }
    std::cout << arquivo.string() << "\n";
    return 0;
}
