#include "agente/diagnostico/verificacoes_wbf.hpp"

#include <algorithm>
#include <optional>

#include "agente/captura/captura.hpp"
#include "agente/captura/contagem_regressiva.hpp"
#include "agente/captura/winbio.hpp"
#include "agente/comparacao/modelo_png.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "motor/motor.hpp"
#include "nucleo/formatacao.hpp"

namespace agente {
namespace wbf = plataforma::wbf;

Verificacao verificarWBF(const plataforma::FuncoesWinBio& funcoes) {
    const char* nome = "Leitor visto pelo Windows Biometric Framework";
    auto leitores = listarLeitores(funcoes);
    if (!leitores) return falhou(nome, leitores.error().mensagem(), dicaHRESULTDeErro(leitores.error()));
    if (leitores->empty())
        return falhou(nome, "o WBF não enxerga nenhum leitor",
                      "confira o item \"Leitor USB e driver\"; se ele está ok, desplugue e plugue o leitor e "
                      "reinicie o PC");
    std::string detalhe;
    for (const Leitor& l : *leitores) {
        if (!detalhe.empty()) detalhe += "; ";
        detalhe += nucleo::formatar("#%d %s %s", l.ID, l.Fabricante, l.Modelo);
    }
    if (leitores->size() == 1) return passou(nome, detalhe);
    return passouComAviso(
        nome, detalhe + " — mais de um leitor: a leitura vale para o primeiro dedo encostado em qualquer um");
}

namespace {

// Why a unit will not hand over the raw image, read from what its driver reports to the framework
// (no finger needed), with the code its capture would fail with; empty when nothing says so. A driver
// that reports no capability at all says nothing either way.
struct ImagemNegada {
    std::string motivo;
    std::uint32_t codigo = 0;
};

std::optional<ImagemNegada> imagemNegada(const Leitor& l) {
    const std::string leitor = nucleo::formatar("o leitor #%d %s %s", l.ID, l.Fabricante, l.Modelo);
    if ((l.Capacidades & wbf::kCapacidadeSensorSeguro) != 0)
        return ImagemNegada{leitor +
                                " é um sensor seguro, cuja imagem o Windows retém quando a entrada "
                                "segura aprimorada está ligada",
                            wbf::kOperacaoInvalida};
    if (l.Capacidades != 0 && (l.Capacidades & wbf::kCapacidadeSensor) == 0)
        return ImagemNegada{leitor + " não declara captura de imagem ao Windows", wbf::kNaoImplementado};
    return std::nullopt;
}

}  // namespace

Verificacao verificarImagemPura(const plataforma::FuncoesWinBio& funcoes) {
    const char* nome = "Imagem pura do dedo liberada";
    const char* aberta = "sessão de captura crua aberta";
    std::uint32_t sessao = 0;
    const auto codigo = static_cast<std::uint32_t>(
        funcoes.OpenSession(wbf::kTipoDigital, wbf::kPoolSistema, wbf::kSessaoBruta, nullptr, 0,
                            reinterpret_cast<const void*>(wbf::kBancoPadrao), &sessao));
    if (static_cast<std::int32_t>(codigo) < 0)
        return falhou(nome, nucleo::formatar("WinBioOpenSession recusou (HRESULT 0x%08X)", codigo),
                      dicaHRESULT(codigo));
    funcoes.CloseSession(sessao);

    // The session opens for drivers that will refuse the capture itself; what they report about their
    // units tells it before anyone waits for a finger. A failed listing is the units check's to report.
    const auto leitores = listarLeitores(funcoes);
    if (!leitores) return passou(nome, aberta);
    std::vector<ImagemNegada> negadas;
    for (const Leitor& l : *leitores)
        if (auto n = imagemNegada(l)) negadas.push_back(std::move(*n));
    if (negadas.empty()) return passou(nome, aberta);

    std::string detalhe;
    std::vector<std::uint32_t> codigos;
    for (const ImagemNegada& n : negadas) {
        if (!detalhe.empty()) detalhe += "; ";
        detalhe += n.motivo;
        if (std::ranges::find(codigos, n.codigo) == codigos.end()) codigos.push_back(n.codigo);
    }
    // No reader left that delivers, and one whose driver refuses for sure: the capture cannot work. A
    // secure sensor alone only may refuse (the setting is the user's), as may any unit beside a good one.
    const bool recusaCerta = std::ranges::find(codigos, wbf::kNaoImplementado) != codigos.end();
    if (negadas.size() == leitores->size() && recusaCerta)
        return falhou(nome, detalhe, dicaHRESULT(wbf::kNaoImplementado));
    for (const std::uint32_t c : codigos)
        detalhe += " — " + dicaHRESULT(c);
    return passouComAviso(nome, std::string(aberta) + "; " + detalhe);
}

Verificacao verificarLeituraTeste(Foco foco, const plataforma::FuncoesWinBio& funcoes,
                                  std::chrono::seconds limite, std::ostream* contagem) {
    const char* nome = "Leitura de teste";
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limite);
    std::optional<ContagemRegressiva> segundos;
    if (contagem != nullptr) segundos.emplace(*contagem, ctx);
    const auto captura = capturarParaTeste(ctx, foco, funcoes);
    segundos.reset();
    if (ctx.erro())
        return falhou(nome, nucleo::formatar("nenhum dedo encostado em %d segundos", limite.count()),
                      "clique em Testar leitura e encoste o dedo logo em seguida");
    if (!captura) return falhou(nome, captura.error().mensagem(), dicaHRESULTDeErro(captura.error()));
    auto avaliada = avaliarPNG(captura->PNG, captura->DPI);
    const int minucias = avaliada ? avaliada->qualidade.Minucias : 0;
    if (avaliada && minucias < motor::minimoMinucias)
        avaliada = nucleo::falha(motor::erroCapturaRuim(minucias));
    if (!avaliada)
        return falhou(
            nome, avaliada.error().mensagem(),
            "limpe o vidro do leitor com pano seco, encoste o dedo inteiro, parado; dedo muito seco ou "
            "molhado também atrapalha");
    return passou(nome, nucleo::formatar("imagem de %.0f dpi, %s (mínimo %d)", captura->DPI,
                                         textoQualidade(avaliada->qualidade), motor::minimoMinucias));
}

}  // namespace agente
