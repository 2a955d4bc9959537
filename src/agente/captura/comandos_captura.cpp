#include "agente/captura/comandos_captura.hpp"

#include <cmath>

#include "agente/captura/bir.hpp"
#include "agente/captura/winbio.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/png.hpp"

namespace agente {
namespace {

bool terminaEmPNG(const std::string& s) {
    return s.size() >= 4 && s.compare(s.size() - 4, 4, ".png") == 0;
}

std::string minusculas(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The raw record's file: the name with a final lower-case ".png" replaced by ".bir"; any other ending
// (".PNG" too) keeps it and gains ".bir".
std::string nomeDoBruto(const std::string& png) {
    return (terminaEmPNG(png) ? png.substr(0, png.size() - 4) : png) + ".bir";
}

// Fingerprint images and records are personal data: readable by their owner only, written under a fresh
// name and renamed over the target, so that no file or link planted under the target's name is written
// through.
nucleo::Status gravar(const std::string& caminho, std::span<const std::uint8_t> dados) {
    return plataforma::gravarArquivoProtegido(
        plataforma::caminhoDeTexto(caminho),
        std::string_view(reinterpret_cast<const char*>(dados.data()), dados.size()),
        plataforma::Protecao::arquivoPessoal);
}

}  // namespace

nucleo::Status comandoCapturar(const std::vector<std::string>& args, std::ostream& saida,
                               const plataforma::FuncoesWinBio& wbf) {
    if (args.size() != 1 || !terminaEmPNG(minusculas(args[0])))
        return nucleo::falha(nucleo::Erro("uso: connector-tavrino capturar <arquivo.png>"));
    const std::string& caminhoPNG = args[0];
    saida << "Encoste o dedo no leitor..." << std::endl;

    // This command runs in a process of its own: no capture lock.
    auto amostra = capturarBIR(nucleo::Contexto::fundo(), Foco::janela, wbf);
    if (!amostra) return nucleo::falha(amostra.error());

    const std::string bruto = nomeDoBruto(caminhoPNG);
    if (auto s = gravar(bruto, amostra->BIR); !s)
        return nucleo::falha(nucleo::erroF("salvar %s: %w", bruto, s.error()));

    auto captura = decodificarBIR(amostra->BIR);
    if (!captura)
        return nucleo::falha(nucleo::erroF(
            "leitor #%d entregou %d bytes, mas a imagem não foi decodificada (%w); BIR salvo em %s",
            amostra->Unidade, amostra->BIR.size(), captura.error(), bruto));

    auto png = plataforma::codificarPNG(captura->Imagem);
    nucleo::Status gravado = png ? gravar(caminhoPNG, *png) : nucleo::Status(nucleo::falha(png.error()));
    if (!gravado) return nucleo::falha(nucleo::erroF("salvar %s: %w", caminhoPNG, gravado.error()));

    saida << nucleo::formatar("OK: leitor #%d, %dx%d px, %.0f dpi -> %s (bruto: %s)\n", amostra->Unidade,
                              captura->Imagem.largura, captura->Imagem.altura, captura->DPI, caminhoPNG,
                              bruto);
    return {};
}

nucleo::Status comandoLeitores(std::ostream& saida, const plataforma::FuncoesWinBio& wbf) {
    auto leitores = listarLeitores(wbf);
    if (!leitores) return nucleo::falha(leitores.error());
    if (leitores->empty())
        return nucleo::falha(
            nucleo::Erro("nenhum leitor com driver WBF encontrado — rode \"connector-tavrino diagnosticar\" "
                         "para ver a causa"));
    for (const Leitor& l : *leitores)
        saida << nucleo::formatar("#%d  %s %s  (%s)\n    %s\n", l.ID, l.Fabricante, l.Modelo, l.Descricao,
                                  l.Instancia);
    return {};
}

}  // namespace agente
