#include "agente/comparacao/comparar.hpp"

#include <iostream>

#include "agente/comparacao/modelo_png.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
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

// What `fazer` makes of the file's bytes; failures name the file.
template <class Fazer>
auto doArquivo(const std::string& caminho, Fazer fazer) -> decltype(fazer(std::vector<std::uint8_t>{})) {
    auto bytes = lerTudo(caminho);
    if (!bytes) return nucleo::falha(nucleo::erroF("abrir %s: %w", caminho, bytes.error()));
    auto feito = fazer(*bytes);
    if (!feito) return nucleo::falha(nucleo::erroF("%s: %w", caminho, feito.error()));
    return feito;
}

nucleo::Resultado<motor::Modelo> extrairArquivo(const std::string& caminho, double dpi) {
    return doArquivo(caminho, [dpi](const std::vector<std::uint8_t>& png) { return extrairPNG(png, dpi); });
}

// Both images graded and extracted (the first, then the second; the first failure ends it), their grade
// lines printed on `saida`; then the first compared with the second as compararArquivos does.
nucleo::Resultado<double> compararComQualidade(const std::string& a, const std::string& b, double dpi,
                                               std::ostream& saida) {
    std::vector<motor::Modelo> modelos;
    for (const std::string& caminho : {a, b}) {
        auto avaliada =
            doArquivo(caminho, [dpi](const std::vector<std::uint8_t>& png) { return avaliarPNG(png, dpi); });
        if (!avaliada) return nucleo::falha(avaliada.error());
        saida << linhasQualidade(caminho, avaliada->qualidade);
        if (auto s = motor::minuciasSuficientes(avaliada->qualidade.Minucias); !s)
            return nucleo::falha(nucleo::erroF("%s: %w", caminho, s.error()));
        modelos.push_back(std::move(avaliada->modelo));
    }
    return motor::Comparar(modelos[0], modelos[1]);
}

}  // namespace

nucleo::Resultado<double> compararArquivos(const std::string& a, const std::string& b, double dpi) {
    auto sonda = extrairArquivo(a, dpi);
    if (!sonda) return nucleo::falha(sonda.error());
    auto candidata = extrairArquivo(b, dpi);
    if (!candidata) return nucleo::falha(candidata.error());
    return motor::Comparar(*sonda, *candidata);
}

std::string linhasQualidade(const std::string& arquivo, const motor::Qualidade& qualidade) {
    std::string linhas = arquivo + ": " + textoQualidade(qualidade) + "\n";
    if (const auto dica = dicaQualidade(qualidade); !dica.empty())
        linhas += nucleo::formatar("  dica: %s\n", dica);
    return linhas;
}

std::string linhaComparacao(double pontuacao, double limiar) {
    return nucleo::formatar("pontuação %.2f (limiar %.2f) -> %s\n", pontuacao, limiar,
                            pontuacao >= limiar ? "MESMO DEDO" : "DEDOS DIFERENTES");
}

nucleo::Status comandoComparar(const std::vector<std::string>& args, std::ostream& saida,
                               std::ostream& erros) {
    nucleo::ConjuntoOpcoes opcoes("comparar", erros);
    const double& dpi = opcoes.real("dpi", 500, "resolução das imagens (o Hamster Pro 20 é 500)");
    const bool& qualidade =
        opcoes.sinalizador("qualidade", false, "mostra antes a qualidade de cada imagem, com uma dica");
    if (auto analise = opcoes.analisar(args); !analise) return analise;
    if (opcoes.argumentos().size() != 2) {
        return nucleo::falha(nucleo::Erro("uso: connector-tavrino comparar [-dpi 500] <a.png> <b.png>"));
    }
    const std::string& a = opcoes.argumentos()[0];
    const std::string& b = opcoes.argumentos()[1];
    auto pontuacao = qualidade ? compararComQualidade(a, b, dpi, saida) : compararArquivos(a, b, dpi);
    if (!pontuacao) return nucleo::falha(pontuacao.error());
    motor::carregarConfig();
    saida << linhaComparacao(*pontuacao, motor::configuracao().limiarFMR10000);
    return {};
}

nucleo::Status comandoComparar(const std::vector<std::string>& args) {
    return comandoComparar(args, std::cout, std::cerr);
}

}  // namespace agente
