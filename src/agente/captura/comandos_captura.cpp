#include "agente/captura/comandos_captura.hpp"

#include <chrono>
#include <cmath>
#include <optional>

#include "agente/captura/bir.hpp"
#include "agente/captura/contagem_regressiva.hpp"
#include "agente/captura/leitores_numerados.hpp"
#include "agente/captura/winbio.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/opcoes.hpp"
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

constexpr std::chrono::seconds kEsperaPadrao{60};
constexpr std::chrono::seconds kEsperaMaxima{24 * 60 * 60};

// A whole number of seconds from one up to a day.
nucleo::Resultado<std::chrono::seconds> segundosDeEspera(double valor) {
    if (!(valor >= 1 && valor <= static_cast<double>(kEsperaMaxima.count())) || valor != std::floor(valor))
        return nucleo::falha(nucleo::Erro(
            "-espera precisa ser um número inteiro de segundos, de 1 a 86400 (por exemplo, -espera 90)"));
    return std::chrono::seconds(static_cast<long long>(valor));
}

// The capture under the deadline, with the countdown on a terminal while it waits.
nucleo::Resultado<AmostraBruta> capturarComPrazo(std::ostream& saida, const ConsoleDeCaptura& console,
                                                 std::chrono::seconds limite,
                                                 const plataforma::FuncoesWinBio& wbf) {
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limite);
    std::optional<ContagemRegressiva> contagem;
    if (console.terminal) contagem.emplace(saida, ctx);
    auto amostra = capturarBIR(ctx, console.foco, wbf);
    contagem.reset();
    if (!amostra && ctx.erro() == nucleo::errPrazoExcedido())
        return nucleo::falha(nucleo::erroF(
            "nenhum dedo encostado no leitor em %d s: rode de novo e encoste o dedo logo depois de "
            "\"Encoste o dedo no leitor...\", ou dê mais tempo com -espera SEGUNDOS",
            limite.count()));
    return amostra;
}

}  // namespace

nucleo::Status comandoCapturar(const std::vector<std::string>& args, std::ostream& saida, std::ostream& erros,
                               const ConsoleDeCaptura& console, const plataforma::FuncoesWinBio& wbf) {
    nucleo::ConjuntoOpcoes opcoes("capturar", erros);
    const double& espera = opcoes.real("espera", kEsperaPadrao.count(), "segundos de espera pelo dedo");
    if (auto r = opcoes.analisar(args); !r) return r;
    const auto& resto = opcoes.argumentos();
    if (resto.size() != 1 || !terminaEmPNG(minusculas(resto[0])))
        return nucleo::falha(nucleo::Erro("uso: connector-tavrino capturar <arquivo.png>"));
    const auto limite = segundosDeEspera(espera);
    if (!limite) return nucleo::falha(limite.error());
    const std::string& caminhoPNG = resto[0];
    saida << "Encoste o dedo no leitor..." << std::endl;

    // This command runs in a process of its own: no capture lock.
    auto amostra = capturarComPrazo(saida, console, *limite, wbf);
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
    // Numbered by identity, so that a reader keeps its number when unplugged and plugged again (the
    // framework gives it a new unit then), the number "configurar -leitor" takes.
    for (const LeitorNumerado& n : numerarLeitores(*leitores)) {
        const Leitor& l = n.Dados;
        saida << nucleo::formatar("#%d  %s %s  (%s)\n    %s\n", n.Numero, l.Fabricante, l.Modelo, l.Descricao,
                                  l.Instancia);
        if (!l.Serie.empty()) saida << "    série " << l.Serie << '\n';
    }
    return {};
}

}  // namespace agente
