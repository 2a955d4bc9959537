// Decoding the raw record plus encoding the PNG, per real capture, with the PNG's size beside libpng's
// at its default compression (what a default encoder gives) for comparison.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <iostream>

#include "capturas_reais.hpp"
#include "plataforma/png.hpp"
#include "plataforma/winbio/registro_bir.hpp"

namespace {

size_t tamanhoLibpngPadrao(const plataforma::ImagemCinza& img) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    im.width = static_cast<png_uint_32>(img.largura);
    im.height = static_cast<png_uint_32>(img.altura);
    im.format = PNG_FORMAT_GRAY;
    png_alloc_size_t tamanho = 0;
    if (!png_image_write_to_memory(&im, nullptr, &tamanho, 0, img.pixels.data(), 0, nullptr)) return 0;
    std::vector<std::uint8_t> saida(tamanho);
    if (!png_image_write_to_memory(&im, saida.data(), &tamanho, 0, img.pixels.data(), 0, nullptr)) return 0;
    return tamanho;
}

void decodificarEComprimir(benchmark::State& estado, const std::vector<std::uint8_t>& bir) {
    size_t bytes = 0;
    for (auto _ : estado) {
        auto c = plataforma::decodificarBIR(bir);
        auto png = plataforma::codificarPNG(c->Imagem);
        bytes = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    const auto c = plataforma::decodificarBIR(bir);
    const size_t referencia = tamanhoLibpngPadrao(c->Imagem);
    estado.counters["png_bytes"] = double(bytes);
    estado.counters["libpng_padrao_bytes"] = double(referencia);
    estado.counters["tamanho_relativo"] = referencia > 0 ? double(bytes) / double(referencia) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    static const auto capturas = bench::capturasReais();
    if (capturas.empty()) {
        std::cerr << "sem imagens de digitais em " << bench::pastaDasDigitais() << ": nada a medir\n";
        return 0;
    }
    for (const auto& c : capturas)
        benchmark::RegisterBenchmark(("BIR+PNG/" + c.nome).c_str(), decodificarEComprimir, c.bir)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->Repetitions(10)
            ->ReportAggregatesOnly(true)
            // The machine is shared: the fastest repetition is the least disturbed one.
            ->ComputeStatistics(
                "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
