// Time from a "capturar" message sent by a loopback server to the whole "captura" frame read back off its
// socket (not decoded), with a capture function that returns a 400x400 fingerprint-like PNG at once: the
// agent's base64, JSON and one write.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <cmath>
#include <future>
#include <random>

#include "agente/posto/agente.hpp"
#include "plataforma/processo.hpp"
#include "servidor_ws.hpp"

namespace {

// CPU time of the whole process (agent and server threads), in seconds.
double cpuDoProcesso() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ridges of varying direction with some noise, as an 8-bit grey PNG at the library's default compression.
std::vector<std::uint8_t> pngDeDigital(int lado) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(lado) * lado);
    std::mt19937 aleatorio(7);
    std::uniform_int_distribution<int> ruido(-20, 20);
    for (int y = 0; y < lado; ++y) {
        for (int x = 0; x < lado; ++x) {
            const double dx = x - lado / 2.0, dy = y - lado / 2.0;
            const double fase = std::sqrt(dx * dx + dy * dy) / 4.5 + std::atan2(dy, dx) * 2;
            const int v = static_cast<int>(128 + 100 * std::sin(fase)) + ruido(aleatorio);
            pixels[static_cast<std::size_t>(y) * lado + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
    std::vector<std::uint8_t> saida;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &saida,
        [](png_structp p, png_bytep dados, png_size_t n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), dados, dados + n);
        },
        nullptr);
    png_set_IHDR(png, info, lado, lado, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < lado; ++y)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * lado);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return saida;
}

void CapturarAteQuadroCaptura(benchmark::State& state) {
    const auto png = pngDeDigital(400);
    std::promise<teste::SessaoServidor*> sessao;
    std::promise<void> fim;
    auto fimLido = fim.get_future();
    teste::ServidorWS servidor([&](teste::SessaoServidor& s) {
        s.ler();  // the greeting
        sessao.set_value(&s);
        fimLido.wait();
    });
    agente::Agente a({.url = servidor.url(), .token = "bench"}, {.capturar = [&png](const nucleo::Contexto&) {
                         return nucleo::Resultado<agente::PNGCapturado>({png, 500});
                     }});
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    auto rodando = std::async(std::launch::async, [&a, ctx = ctx] { return a.rodar(ctx); });
    teste::SessaoServidor& s = *sessao.get_future().get();
    std::size_t bytes = 0;
    int n = 0;
    const double cpuAntes = cpuDoProcesso();
    for (auto _ : state) {
        const std::string pedido = R"({"tipo":"capturar","pedido_id":"b)" + std::to_string(n++) + "\"}";
        const auto inicio = std::chrono::steady_clock::now();
        s.enviar(pedido);
        const std::size_t quadro = s.lerQuadroSemDecodificar();
        const auto duracao = std::chrono::steady_clock::now() - inicio;
        if (quadro < png.size()) {
            state.SkipWithError("resposta inesperada");
            break;
        }
        bytes = quadro;
        state.SetIterationTime(std::chrono::duration<double>(duracao).count());
    }
    // Work per capture answer, whatever the scheduling delays of a busy machine.
    state.counters["cpu_processo_us"] =
        (cpuDoProcesso() - cpuAntes) * 1e6 / static_cast<double>(state.iterations());
    state.counters["png_bytes"] = static_cast<double>(png.size());
    state.counters["quadro_bytes"] = static_cast<double>(bytes);
    fim.set_value();
    cancelar();
    rodando.get();
}
BENCHMARK(CapturarAteQuadroCaptura)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

// With the process settings of the executable itself.
int main(int argc, char** argv) {
    plataforma::prepararProcesso();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
