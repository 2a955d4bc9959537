// Prints, per shared fingerprint set, how closely the engine agrees with the reference's outputs.
// Usage: motor_concordancia [shared data folder] (default: $VESTRIO_DADOS_COMPARTILHADOS).
#include <cstdio>
#include <filesystem>

#include "concordancia.hpp"
#include "dados_teste.hpp"

namespace {

// A set without images or pairs gives 0 instead of a division by zero; 1 of 4 gives 25.
double porcento(long parte, long todo) {
    return todo > 0 ? 100.0 * static_cast<double>(parte) / static_cast<double>(todo) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace motor::teste;
    const auto padrao = dadosCompartilhados();
    // A folder on the command line wins over the environment, so a missing default matters only
    // when there is no argument.
    if (argc < 2 && !padrao) {
        std::fprintf(stderr, "uso: motor_concordancia <pasta dos dados compartilhados>\n");
        return 2;
    }
    // Without an argument, padrao holds a value at this point, since the check above has already
    // returned otherwise.
    const std::filesystem::path dados = argc >= 2 ? std::filesystem::path(argv[1]) : *padrao;
    std::printf("%-22s %8s %10s %9s %12s %11s\n", "conjunto", "imagens", "modelos=", "pares", "|dif|<=0.001",
                "veredicto=");
    ConcordanciaConjunto total;
    total.conjunto = "total";
    for (const ConcordanciaConjunto& c : medirConcordancia(dados)) {
        std::printf("%-22s %8d %9.2f%% %9ld %12.2f%% %10.3f%%\n", c.conjunto.c_str(), c.imagens,
                    porcento(c.modelosIguais, c.imagens), c.pares, porcento(c.pontuacoesProximas, c.pares),
                    porcento(c.veredictosIguais, c.pares));
        for (const std::string& nome : c.modelosDiferentes)
            std::printf("  modelo diferente: %s/%s\n", c.conjunto.c_str(), nome.c_str());
        // Counts are summed rather than percentages averaged, so each set weighs by its size: 1 of
        // 10 and 90 of 90 give 91 %, not 55 %.
        total.imagens += c.imagens;
        total.modelosIguais += c.modelosIguais;
        total.pares += c.pares;
        total.pontuacoesProximas += c.pontuacoesProximas;
        total.veredictosIguais += c.veredictosIguais;
    }
    std::printf("%-22s %8d %9.2f%% %9ld %12.2f%% %10.3f%%\n", total.conjunto.c_str(), total.imagens,
                porcento(total.modelosIguais, total.imagens), total.pares,
                porcento(total.pontuacoesProximas, total.pares),
                porcento(total.veredictosIguais, total.pares));
    // Disagreement with the reference shows only in the printed table; the exit status does not
    // depend on it.
    return 0;
}
