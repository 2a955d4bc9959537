// Speed of the engine on the shared fingerprint sets, per set: extraction per image, matcher build
// per probe and match per pair, with one worker and with one per logical processor.
// Data: $VESTRIO_DADOS_COMPARTILHADOS, else the folder configured at build time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "dados_teste.hpp"
#include "motor/comparador.hpp"
#include "motor/extrator.hpp"
#include "motor/reserva_trabalho.hpp"
#include "motor/trabalhadores.hpp"
#include "plataforma/png.hpp"

namespace {

using namespace motor;

struct Conjunto {
    std::vector<ImagemDigital> imagens;
    std::vector<TemplateBusca> buscas;
    std::vector<Comparador> comparadores;
};

std::map<std::string, Conjunto> carregar(const std::filesystem::path& dados) {
    std::map<std::string, Conjunto> conjuntos;
    const auto linhas = teste::lerLinhas(dados / "referencia-sourceafis" / "templates.csv");
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        std::istringstream in(linhas[i]);
        std::string conjunto, imagem, campo;
        std::getline(in, conjunto, ',');
        std::getline(in, imagem, ',');
        for (int c = 0; c < 4; ++c)
            std::getline(in, campo, ',');
        const double dpi = std::stod(campo);
        auto cinza =
            plataforma::decodificarPNG(teste::lerArquivo(dados / "digitais" / conjunto / (imagem + ".png")));
        if (!cinza) continue;
        auto digital = criarImagem(cinza->largura, cinza->altura, cinza->pixels, dpi);
        if (digital) conjuntos[conjunto].imagens.push_back(std::move(*digital));
    }
    Trabalhadores sozinho(1);
    semTransparencia nada;
    ReservaTrabalho reserva;
    for (auto& [nome, c] : conjuntos) {
        for (const ImagemDigital& im : c.imagens) {
            auto m = extrairModelo(im, nada, sozinho, reserva);
            c.buscas.emplace_back(m->largura, m->altura, std::move(m->minucias), nada);
        }
        for (const TemplateBusca& b : c.buscas)
            c.comparadores.emplace_back(b);
    }
    return conjuntos;
}

// Time per item: iterations x items divided into the elapsed time.
void porItem(benchmark::State& estado, std::size_t itens, const char* nome) {
    estado.counters[nome] =
        benchmark::Counter(static_cast<double>(itens) * static_cast<double>(estado.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

long faltasDePagina() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_minflt + uso.ru_majflt;
}

// One image after another, each extracted with `trabalhadores` workers; also the page faults per
// image, which tell whether the allocator hands freed blocks back to the kernel between images.
void extracao(benchmark::State& estado, const Conjunto& c) {
    Trabalhadores trabalhadores(static_cast<int>(estado.range(0)));
    semTransparencia nada;
    ReservaTrabalho reserva;  // the worker's, kept from one image to the next
    const long faltasAntes = faltasDePagina();
    for (auto _ : estado) {
        for (const ImagemDigital& im : c.imagens)
            benchmark::DoNotOptimize(extrairModelo(im, nada, trabalhadores, reserva));
    }
    porItem(estado, c.imagens.size(), "s_por_imagem");
    estado.counters["faltas_por_imagem"] =
        static_cast<double>(faltasDePagina() - faltasAntes) /
        (static_cast<double>(c.imagens.size()) * static_cast<double>(estado.iterations()));
}

void construcao(benchmark::State& estado, const Conjunto& c) {
    for (auto _ : estado) {
        for (const TemplateBusca& b : c.buscas)
            benchmark::DoNotOptimize(Comparador(b));
    }
    porItem(estado, c.buscas.size(), "s_por_sonda");
}

// Every probe against every image of its set, the candidates split among the workers.
void comparacao(benchmark::State& estado, const Conjunto& c) {
    Trabalhadores trabalhadores(static_cast<int>(estado.range(0)));
    const int n = static_cast<int>(c.buscas.size());
    for (auto _ : estado) {
        for (const Comparador& sonda : c.comparadores) {
            trabalhadores.emFaixas(n, [&](int inicio, int fim) {
                for (int k = inicio; k < fim; ++k) {
                    benchmark::DoNotOptimize(sonda.comparar(c.buscas[static_cast<std::size_t>(k)]));
                }
            });
        }
    }
    porItem(estado, c.buscas.size() * c.comparadores.size(), "s_por_par");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto dados = teste::dadosCompartilhados().value_or(VESTRIO_DADOS_PADRAO);
    static const std::map<std::string, Conjunto> conjuntos = carregar(dados);
    if (conjuntos.empty()) {
        std::fprintf(stderr, "sem imagens em %s\n", dados.string().c_str());
        return 1;
    }
    const int todos = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const auto& [nome, c] : conjuntos) {
        benchmark::RegisterBenchmark(("extracao/" + nome).c_str(), extracao, std::cref(c))
            ->Arg(1)
            ->Arg(todos)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("construcao/" + nome).c_str(), construcao, std::cref(c))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("comparacao/" + nome).c_str(), comparacao, std::cref(c))
            ->Arg(1)
            ->Arg(todos)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
