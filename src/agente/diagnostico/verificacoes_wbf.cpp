#include "agente/diagnostico/verificacoes_wbf.hpp"

#include <algorithm>
#include <optional>

#include "agente/captura/captura.hpp"
#include "agente/captura/contagem_regressiva.hpp"
#include "agente/comparacao/modelo_png.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "motor/motor.hpp"
#include "nucleo/formatacao.hpp"

namespace agente {

Verificacao verificarWBF(const plataforma::Leitores& leitores) {
    const plataforma::TextosLeitores& textos = leitores.textos();
    const std::string& nome = textos.NomeVisto;
    auto lista = leitores.listar();
    if (!lista) return falhou(nome, lista.error().mensagem(), plataforma::dicaDaFalha(lista.error()));
    if (lista->empty()) return falhou(nome, textos.NenhumVisto, textos.SolucaoNenhumVisto);
    std::string detalhe;
    for (const plataforma::Leitor& l : *lista) {
        if (!detalhe.empty()) detalhe += "; ";
        detalhe += nucleo::formatar("#%d %s %s", l.ID, l.Fabricante, l.Modelo);
    }
    if (lista->size() == 1) return passou(nome, detalhe);
    return passouComAviso(
        nome, detalhe + " — mais de um leitor: a leitura vale para o primeiro dedo encostado em qualquer um");
}

Verificacao verificarImagemPura(const plataforma::Leitores& leitores) {
    const char* nome = "Imagem pura do dedo liberada";
    const auto acesso = leitores.acessoImagemPura();
    if (!acesso) return falhou(nome, acesso.error().mensagem(), plataforma::dicaDaFalha(acesso.error()));
    if (acesso->Recusas.empty()) return passou(nome, acesso->Detalhe);

    std::string detalhe;
    std::vector<std::string> dicas;
    const plataforma::RecusaDeImagem* certa = nullptr;
    for (const plataforma::RecusaDeImagem& r : acesso->Recusas) {
        if (!detalhe.empty()) detalhe += "; ";
        detalhe += r.Motivo;
        if (std::ranges::find(dicas, r.Dica) == dicas.end()) dicas.push_back(r.Dica);
        if (r.Certa && certa == nullptr) certa = &r;
    }
    // No reader left that delivers, and one whose driver refuses for sure: the capture cannot work. A
    // refusal that depends on a setting of the user's only may happen, as may any beside a good reader.
    if (acesso->Recusas.size() == acesso->Leitores && certa != nullptr)
        return falhou(nome, detalhe, certa->Dica);
    for (const std::string& d : dicas)
        detalhe += " — " + d;
    return passouComAviso(nome, acesso->Detalhe + "; " + detalhe);
}

Verificacao verificarLeituraTeste(plataforma::Foco foco, const plataforma::Leitores& leitores,
                                  std::chrono::seconds limite, std::ostream* contagem) {
    const char* nome = "Leitura de teste";
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), limite);
    std::optional<ContagemRegressiva> segundos;
    if (contagem != nullptr) segundos.emplace(*contagem, ctx);
    const auto captura = capturarParaTeste(ctx, foco, leitores);
    segundos.reset();
    if (ctx.erro())
        return falhou(nome, nucleo::formatar("nenhum dedo encostado em %d segundos", limite.count()),
                      "clique em Testar leitura e encoste o dedo logo em seguida");
    if (!captura) return falhou(nome, captura.error().mensagem(), plataforma::dicaDaFalha(captura.error()));
    auto avaliada = avaliarPNG(captura->PNG, captura->DPI);
    if (avaliada)
        if (auto suficientes = motor::minuciasSuficientes(avaliada->qualidade.Minucias); !suficientes)
            avaliada = nucleo::falha(suficientes.error());
    if (!avaliada) return falhou(nome, avaliada.error().mensagem(), dicaLeituraRuim);
    return passou(nome, nucleo::formatar("imagem de %.0f dpi, %s (mínimo %d)", captura->DPI,
                                         textoQualidade(avaliada->qualidade), motor::minimoMinucias));
}

}  // namespace agente
