#include "agente/diagnostico/verificacoes_wbf.hpp"

#include "agente/captura/captura.hpp"
#include "agente/captura/winbio.hpp"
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

Verificacao verificarImagemPura(const plataforma::FuncoesWinBio& funcoes) {
    const char* nome = "Imagem pura do dedo liberada";
    std::uint32_t sessao = 0;
    const auto codigo = static_cast<std::uint32_t>(
        funcoes.OpenSession(wbf::kTipoDigital, wbf::kPoolSistema, wbf::kSessaoBruta, nullptr, 0,
                            reinterpret_cast<const void*>(wbf::kBancoPadrao), &sessao));
    if (static_cast<std::int32_t>(codigo) < 0)
        return falhou(nome, nucleo::formatar("WinBioOpenSession recusou (HRESULT 0x%08X)", codigo),
                      dicaHRESULT(codigo));
    funcoes.CloseSession(sessao);
    return passou(nome, "sessão de captura crua aberta");
}

Verificacao verificarLeituraTeste(Foco foco, const plataforma::FuncoesWinBio& funcoes,
                                  std::chrono::seconds limite) {
    const char* nome = "Leitura de teste";
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limite);
    const auto captura = capturarParaTeste(ctx, foco, funcoes);
    if (ctx.erro())
        return falhou(nome, nucleo::formatar("nenhum dedo encostado em %d segundos", limite.count()),
                      "clique em Testar leitura e encoste o dedo logo em seguida");
    if (!captura) return falhou(nome, captura.error().mensagem(), dicaHRESULTDeErro(captura.error()));
    const auto modelo = motor::Extrair(captura->PNG, captura->DPI);
    if (!modelo)
        return falhou(
            nome, modelo.error().mensagem(),
            "limpe o vidro do leitor com pano seco, encoste o dedo inteiro, parado; dedo muito seco ou "
            "molhado também atrapalha");
    return passou(nome, nucleo::formatar("imagem de %.0f dpi com %d minúcias (mínimo %d)", captura->DPI,
                                         modelo->Minucias.size(), motor::minimoMinucias));
}

}  // namespace agente
