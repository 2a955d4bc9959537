#include "agente/captura/comandos_captura.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "agente/captura/contagem_regressiva.hpp"
#include "agente/captura/leitores_numerados.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/opcoes.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/png.hpp"
#include "plataforma/winbio/registro_bir.hpp"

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

// The raw side file: the record as the system delivered it; where the system delivers the image alone
// (libfprint), the image in that same record form, so that the side file reads alike everywhere.
std::vector<std::uint8_t> registroBruto(const plataforma::Amostra& amostra) {
    if (!amostra.Registro.empty()) return amostra.Registro;
    const auto ppi = static_cast<std::uint16_t>(std::clamp(std::lround(amostra.DPI), 0L, 0xFFFFL));
    return plataforma::montarRegistroBIR(amostra.Imagem, ppi);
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
nucleo::Resultado<plataforma::Amostra> capturarComPrazo(std::ostream& saida, const ConsoleDeCaptura& console,
                                                        std::chrono::seconds limite,
                                                        const plataforma::Leitores& leitores) {
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limite);
    std::optional<ContagemRegressiva> contagem;
    if (console.terminal) contagem.emplace(saida, ctx);
    auto amostra = leitores.capturar(ctx, console.foco);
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
                               const ConsoleDeCaptura& console, const plataforma::Leitores& leitores) {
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
    auto amostra = capturarComPrazo(saida, console, *limite, leitores);
    const std::string bruto = nomeDoBruto(caminhoPNG);
    if (!amostra) {
        // A record whose image could not be read is kept for support.
        const auto* ilegivel = amostra.error().procurar<plataforma::RegistroIlegivel>();
        if (ilegivel == nullptr) return nucleo::falha(amostra.error());
        if (auto s = gravar(bruto, ilegivel->Registro); !s)
            return nucleo::falha(nucleo::erroF("salvar %s: %w", bruto, s.error()));
        return nucleo::falha(nucleo::erroF(
            "leitor #%d entregou %d bytes, mas a imagem não foi decodificada (%w); BIR salvo em %s",
            ilegivel->Leitor, ilegivel->Registro.size(), *amostra.error().causa(), bruto));
    }

    if (auto s = gravar(bruto, registroBruto(*amostra)); !s)
        return nucleo::falha(nucleo::erroF("salvar %s: %w", bruto, s.error()));

    auto png = plataforma::codificarPNG(amostra->Imagem);
    nucleo::Status gravado = png ? gravar(caminhoPNG, *png) : nucleo::Status(nucleo::falha(png.error()));
    if (!gravado) return nucleo::falha(nucleo::erroF("salvar %s: %w", caminhoPNG, gravado.error()));

    saida << nucleo::formatar("OK: leitor #%d, %dx%d px, %.0f dpi -> %s (bruto: %s)\n", amostra->Leitor,
                              amostra->Imagem.largura, amostra->Imagem.altura, amostra->DPI, caminhoPNG,
                              bruto);
    return {};
}

nucleo::Status comandoLeitores(std::ostream& saida, const plataforma::Leitores& leitores) {
    auto lista = leitores.listar();
    if (!lista) return nucleo::falha(lista.error());
    if (lista->empty()) return nucleo::falha(nucleo::Erro(leitores.textos().NenhumParaListar));
    // Numbered by identity, so that a reader keeps its number when unplugged and plugged again (the
    // system may give it another ID then), the number "configurar -leitor" takes.
    for (const LeitorNumerado& n : numerarLeitores(*lista)) {
        const plataforma::Leitor& l = n.Dados;
        saida << nucleo::formatar("#%d  %s %s  (%s)\n    %s\n", n.Numero, l.Fabricante, l.Modelo, l.Descricao,
                                  l.Instancia);
        if (!l.Serie.empty()) saida << "    série " << l.Serie << '\n';
    }
    return {};
}

}  // namespace agente
