// What the readers' process adds to a call (Linux): starting the executable in its readers' role until it
// says it is ready (which loads libfprint), against the same listing on a child already running. The
// difference is what a capture pays when no child is idle; captures in a row reuse the child.
#include <benchmark/benchmark.h>

#include <chrono>

#include "plataforma/linux/filho_leitores/canal.hpp"
#include "plataforma/linux/leitores_isolados.hpp"
#include "plataforma/linux/processo_filho.hpp"

namespace {

void ProcessoDosLeitoresAtePronto(benchmark::State& estado) {
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        auto iniciado =
            plataforma::ProcessoFilho::iniciar(VESTRIO_EXECUTAVEL, {plataforma::kPapelDosLeitores});
        if (!iniciado) {
            estado.SkipWithError(iniciado.error().mensagem().c_str());
            return;
        }
        plataforma::filho::Canal canal(std::move(iniciado->second));
        auto pronto = canal.receber();
        estado.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
        if (!pronto || pronto->tipo != plataforma::filho::TipoQuadro::pronto) {
            estado.SkipWithError("o processo dos leitores não disse pronto");
            return;
        }
    }
}

void ListarComFilhoNovo(benchmark::State& estado) {
    for (auto _ : estado) {
        auto leitores = plataforma::leitoresIsolados({.executavel = VESTRIO_EXECUTAVEL});
        benchmark::DoNotOptimize(leitores->listar());
        estado.PauseTiming();
        leitores.reset();
        estado.ResumeTiming();
    }
}

void ListarComFilhoPronto(benchmark::State& estado) {
    auto leitores = plataforma::leitoresIsolados({.executavel = VESTRIO_EXECUTAVEL});
    (void)leitores->listar();
    for (auto _ : estado)
        benchmark::DoNotOptimize(leitores->listar());
}

}  // namespace

BENCHMARK(ProcessoDosLeitoresAtePronto)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly();
BENCHMARK(ListarComFilhoNovo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly();
BENCHMARK(ListarComFilhoPronto)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(1);

BENCHMARK_MAIN();
