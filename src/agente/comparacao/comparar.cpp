#include "agente/comparacao/comparar.hpp"

#include <iostream>

#include "agente/comparacao/modelo_png.hpp"
#include "motor/configuracao.hpp"
#include "motor/motor.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/opcoes.hpp"
#include "plataforma/arquivos.hpp"

namespace agente {

namespace {

// Fingerprint images are tens of kilobytes; the bound keeps a huge file from filling the memory before
// the decoder can refuse it.
constexpr std::size_t kMegabytesMaximos = 32;
constexpr std::size_t kBytesMaximos = kMegabytesMaximos << 20;

// A regular file only: a pipe or a device is refused before anything is read (a pipe with no writer
// would wait forever).
nucleo::Resultado<std::vector<std::uint8_t>> lerTudo(const std::string& caminho) {
    auto conteudo = plataforma::lerArquivoComum(plataforma::caminhoDeTexto(caminho), kBytesMaximos);
    if (conteudo) return std::vector<std::uint8_t>(conteudo->begin(), conteudo->end());
    if (const auto* naoComum = conteudo.error().procurar<plataforma::NaoEArquivoComum>()) {
        if (naoComum->pasta)
            return nucleo::falha(nucleo::Erro("é uma pasta; indique um arquivo de imagem PNG"));
        return nucleo::falha(
            nucleo::Erro("não é um arquivo comum (é um dispositivo, um pipe ou um soquete); indique um "
                         "arquivo de imagem PNG"));
    }
    if (conteudo.error().procurar<plataforma::ArquivoGrandeDemais>() != nullptr)
        return nucleo::falha(
            nucleo::erroF("o arquivo passa de %d MB, grande demais para uma imagem de digital; confira "
                          "se é o arquivo certo",
                          kMegabytesMaximos));
    return nucleo::falha(conteudo.error());
}

nucleo::Resultado<motor::Modelo> extrairArquivo(const std::string& caminho, double dpi) {
    auto bytes = lerTudo(caminho);
    if (!bytes) return nucleo::falha(nucleo::erroF("abrir %s: %w", caminho, bytes.error()));
    auto modelo = extrairPNG(*bytes, dpi);
    if (!modelo) return nucleo::falha(nucleo::erroF("%s: %w", caminho, modelo.error()));
    return modelo;
}

}  // namespace

nucleo::Resultado<double> compararArquivos(const std::string& a, const std::string& b, double dpi) {
    auto sonda = extrairArquivo(a, dpi);
    if (!sonda) return nucleo::falha(sonda.error());
    auto candidata = extrairArquivo(b, dpi);
    if (!candidata) return nucleo::falha(candidata.error());
    return motor::Comparar(*sonda, *candidata);
}

std::string linhaComparacao(double pontuacao, double limiar) {
    return nucleo::formatar("pontuação %.2f (limiar %.2f) -> %s\n", pontuacao, limiar,
                            pontuacao >= limiar ? "MESMO DEDO" : "DEDOS DIFERENTES");
}

nucleo::Status comandoComparar(const std::vector<std::string>& args, std::ostream& saida,
                               std::ostream& erros) {
    nucleo::ConjuntoOpcoes opcoes("comparar", erros);
    const double& dpi = opcoes.real("dpi", 500, "resolução das imagens (o Hamster Pro 20 é 500)");
    if (auto analise = opcoes.analisar(args); !analise) return analise;
    if (opcoes.argumentos().size() != 2) {
        return nucleo::falha(nucleo::Erro("uso: connector-tavrino comparar [-dpi 500] <a.png> <b.png>"));
    }
    auto pontuacao = compararArquivos(opcoes.argumentos()[0], opcoes.argumentos()[1], dpi);
    if (!pontuacao) return nucleo::falha(pontuacao.error());
    motor::carregarConfig();
    saida << linhaComparacao(*pontuacao, motor::configuracao().limiarFMR10000);
    return {};
}

nucleo::Status comandoComparar(const std::vector<std::string>& args) {
    return comandoComparar(args, std::cout, std::cerr);
}

}  // namespace agente
