// The tray role with the real desktop icon, its service replaced by a file the test writes: the
// file's first line is the situation the service reports (with the pairing code 123456 while it
// waits to be paired), so that a test on a virtual display can drive the icon's colour. With "painel"
// it is the panel's launcher instead.
// Usage: bandeja_roteirizada ARQUIVO_DE_ESTADO [painel]
#include <fstream>
#include <iostream>
#include <string>

#include "agente/bandeja/executar_bandeja.hpp"

int main(int argc, char** argv) {
    const bool lancador = argc == 3 && std::string(argv[2]) == "painel";
    if (argc != 2 && !lancador) {
        std::cerr << "uso: bandeja_roteirizada ARQUIVO_DE_ESTADO [painel]\n";
        return 2;
    }
    plataforma::prepararProcesso();
    const std::string arquivo = argv[1];
    agente::ServicoLocal servico{
        .estado =
            [arquivo] {
                agente::Estado e;
                std::ifstream f(arquivo);
                std::string situacao;
                std::getline(f, situacao);
                agente::lerSituacao(e, situacao);
                if (e.Situacao == agente::SituacaoPosto::aguardandoVinculo) e.Codigo = "123456";
                return e;
            },
        .diagnostico =
            [] {
                return nucleo::Resultado<std::vector<agente::Verificacao>>(
                    nucleo::falha(nucleo::Erro("sem serviço")));
            },
        .testarLeitura =
            [] { return nucleo::Resultado<agente::Verificacao>(nucleo::falha(nucleo::Erro("sem serviço"))); },
        .pacoteSuporte =
            [] { return nucleo::Resultado<std::string>(nucleo::falha(nucleo::Erro("sem serviço"))); },
    };
    auto& processo = plataforma::processoAtual();
    if (auto r = lancador ? agente::abrirPainelPelaBandeja(processo, servico)
                          : agente::executarBandeja(processo, servico, agente::AoIniciar::SoIcone);
        !r) {
        std::cerr << r.error().mensagem() << "\n";
        return 1;
    }
    return 0;
}
