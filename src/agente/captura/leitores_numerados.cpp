#include "agente/captura/leitores_numerados.hpp"

#include <algorithm>

#include "nucleo/formatacao.hpp"
#include "nucleo/log.hpp"

namespace agente {

std::string identidadeDoLeitor(const plataforma::Leitor& leitor) {
    const std::string nome = leitor.Fabricante + " " + leitor.Modelo;
    return leitor.Serie.empty() ? nome + ", " + leitor.Instancia : nome + ", série " + leitor.Serie;
}

std::vector<LeitorNumerado> numerarLeitores(const std::vector<plataforma::Leitor>& leitores) {
    std::vector<LeitorNumerado> numerados;
    for (const plataforma::Leitor& l : leitores)
        numerados.push_back({0, identidadeDoLeitor(l), l});
    // Two units with one identity (a driver that names neither serial nor path) keep the framework's order.
    std::ranges::stable_sort(numerados, {}, &LeitorNumerado::Identidade);
    for (std::size_t i = 0; i < numerados.size(); ++i)
        numerados[i].Numero = static_cast<int>(i + 1);
    return numerados;
}

std::string identidadeDoID(std::uint32_t id, const plataforma::Leitores& leitores) {
    const auto lista = leitores.listar();
    if (!lista) return "";
    const auto l = std::ranges::find(*lista, id, &plataforma::Leitor::ID);
    return l != lista->end() ? identidadeDoLeitor(*l) : "";
}

std::optional<std::uint32_t> leitorDaIdentidade(const std::string& identidade,
                                                const plataforma::Leitores& leitores) {
    if (identidade.empty()) return std::nullopt;
    const auto lista = leitores.listar();
    if (!lista) {
        nucleo::logar("leitor escolhido (%s) não verificado, a leitura vale para qualquer leitor: %v",
                      identidade, lista.error());
        return std::nullopt;
    }
    for (const plataforma::Leitor& l : *lista)
        if (identidadeDoLeitor(l) == identidade) return l.ID;
    nucleo::logar("leitor escolhido (%s) não está conectado: a leitura vale para qualquer leitor",
                  identidade);
    return std::nullopt;
}

nucleo::Resultado<plataforma::Amostra> capturarDoLeitor(const nucleo::Contexto& ctx, plataforma::Foco foco,
                                                        std::optional<std::uint32_t> leitor,
                                                        const plataforma::Leitores& leitores) {
    for (;;) {
        auto amostra = leitores.capturar(ctx, foco);
        if (!leitor) return amostra;
        if (amostra) {
            if (amostra->Leitor == *leitor) return amostra;
            continue;
        }
        // A record unread from another reader is that reader's finger too: left unused.
        const auto* ilegivel = amostra.error().procurar<plataforma::RegistroIlegivel>();
        if (ilegivel == nullptr || ilegivel->Leitor == *leitor) return amostra;
    }
}

}  // namespace agente
