#include "agente/captura/leitores_numerados.hpp"

#include <algorithm>

#include "nucleo/formatacao.hpp"
#include "nucleo/log.hpp"

namespace agente {

std::string identidadeDoLeitor(const Leitor& leitor) {
    const std::string nome = leitor.Fabricante + " " + leitor.Modelo;
    return leitor.Serie.empty() ? nome + ", " + leitor.Instancia : nome + ", série " + leitor.Serie;
}

std::vector<LeitorNumerado> numerarLeitores(const std::vector<Leitor>& leitores) {
    std::vector<LeitorNumerado> numerados;
    for (const Leitor& l : leitores)
        numerados.push_back({0, identidadeDoLeitor(l), l});
    // Two units with one identity (a driver that names neither serial nor path) keep the framework's order.
    std::ranges::stable_sort(numerados, {}, &LeitorNumerado::Identidade);
    for (std::size_t i = 0; i < numerados.size(); ++i)
        numerados[i].Numero = static_cast<int>(i + 1);
    return numerados;
}

std::optional<std::uint32_t> unidadeDoLeitor(const std::string& identidade,
                                             const plataforma::FuncoesWinBio& wbf) {
    if (identidade.empty()) return std::nullopt;
    const auto leitores = listarLeitores(wbf);
    if (!leitores) {
        nucleo::logar("leitor escolhido (%s) não verificado, a leitura vale para qualquer leitor: %v",
                      identidade, leitores.error());
        return std::nullopt;
    }
    for (const Leitor& l : *leitores)
        if (identidadeDoLeitor(l) == identidade) return l.ID;
    nucleo::logar("leitor escolhido (%s) não está conectado: a leitura vale para qualquer leitor",
                  identidade);
    return std::nullopt;
}

nucleo::Resultado<AmostraBruta> capturarBIRDoLeitor(const nucleo::Contexto& ctx, Foco foco,
                                                    std::optional<std::uint32_t> unidade,
                                                    const plataforma::FuncoesWinBio& wbf) {
    for (;;) {
        auto amostra = capturarBIR(ctx, foco, wbf);
        if (!amostra || !unidade || amostra->Unidade == *unidade) return amostra;
    }
}

}  // namespace agente
