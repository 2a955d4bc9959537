// What grading a capture before its reply costs the station: for each shared image (as the PNG the
// station would send, at its set's resolution), the time of the grader the agent calls for a request with
// a minimum grade (`avaliarCapturaPeloMotor`: PNG decoding, one extraction, the grade), per set and over
// all, median and 99th percentile. One warm-up pass first, so that the engine's one-time setup is not
// counted.
// Usage: nota_antes_da_resposta [repeticoes]; data: $VESTRIO_DADOS_COMPARTILHADOS, else the folder
// configured at build time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agente/comparacao/qualidade_captura.hpp"
#include "dados_teste.hpp"

namespace {

struct Amostra {
    std::string conjunto;
    agente::PNGCapturado captura;
};

// The value below which `fracao` of the sorted times fall (nearest rank).
double percentil(std::vector<double> ms, double fracao) {
    std::sort(ms.begin(), ms.end());
    const auto posicao = static_cast<std::size_t>(fracao * static_cast<double>(ms.size() - 1) + 0.5);
    return ms[posicao];
}

void imprimir(const std::string& nome, const std::vector<double>& ms) {
    std::printf("%-22s %6zu %10.1f %10.1f %10.1f\n", nome.c_str(), ms.size(), percentil(ms, 0.5),
                percentil(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const int repeticoes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto dados = motor::teste::dadosCompartilhados().value_or(VESTRIO_DADOS_PADRAO);
    if (!std::filesystem::is_directory(dados / "digitais")) {
        std::fprintf(stderr, "sem dados compartilhados em %s\n", dados.string().c_str());
        return 1;
    }
    std::vector<Amostra> amostras;
    const auto linhas = motor::teste::lerLinhas(dados / "referencia-sourceafis" / "templates.csv");
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        std::istringstream in(linhas[i]);
        std::string conjunto, nome, campo;
        std::getline(in, conjunto, ',');
        std::getline(in, nome, ',');
        for (int c = 0; c < 4; ++c)
            std::getline(in, campo, ',');
        const double dpi = std::stod(campo);
        amostras.push_back(
            {conjunto, {motor::teste::lerArquivo(dados / "digitais" / conjunto / (nome + ".png")), dpi, 0}});
    }
    for (const Amostra& a : amostras)
        (void)agente::avaliarCapturaPeloMotor(a.captura);

    std::map<std::string, std::vector<double>> porConjunto;
    std::vector<double> todos;
    for (int r = 0; r < repeticoes; ++r) {
        for (const Amostra& a : amostras) {
            const auto inicio = std::chrono::steady_clock::now();
            const auto nota = agente::avaliarCapturaPeloMotor(a.captura);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
            if (!nota) {
                std::fprintf(stderr, "%s: %s\n", a.conjunto.c_str(), nota.error().mensagem().c_str());
                return 1;
            }
            porConjunto[a.conjunto].push_back(ms);
            todos.push_back(ms);
        }
    }
    std::printf("%-22s %6s %10s %10s %10s\n", "conjunto", "notas", "mediana ms", "p99 ms", "máx ms");
    for (const auto& [conjunto, ms] : porConjunto)
        imprimir(conjunto, ms);
    imprimir("todos", todos);
    return 0;
}
