// Agreement of the engine with the reference's own outputs on the shared fingerprint sets:
// templates, raw scores and verdicts at the decision threshold, per set.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace motor::teste {

struct ConcordanciaConjunto {
    std::string conjunto;
    int imagens = 0;
    int modelosIguais = 0;  // same minutiae (position, type, direction to 6 decimals), same order
    std::vector<std::string> modelosDiferentes;  // names of the other images
    long pares = 0;
    long pontuacoesProximas = 0;  // raw score within 0.001 of the reference's
    long veredictosIguais = 0;    // same side of 27.24
};

// Every image listed in the reference's templates.csv under `dados`, decoded from its PNG and
// extracted at its set's resolution; every ordered pair of each set matched.
std::vector<ConcordanciaConjunto> medirConcordancia(const std::filesystem::path& dados);

}  // namespace motor::teste
