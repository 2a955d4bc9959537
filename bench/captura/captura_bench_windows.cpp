// The same measure through the Windows Imaging Component (run under Wine): best and median time of
// decoding the raw record plus encoding the PNG, and the PNG's size, per real capture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "capturas_reais.hpp"
#include "plataforma/png.hpp"
#include "plataforma/winbio/registro_bir.hpp"

int main() {
    const auto capturas = bench::capturasReais();
    if (capturas.empty()) {
        std::printf("sem imagens de digitais em %s: nada a medir\n", bench::pastaDasDigitais().c_str());
        return 0;
    }
    constexpr int kRepeticoes = 50;
    std::printf("%-36s %10s %10s %10s\n", "captura", "melhor ms", "mediana ms", "PNG bytes");
    for (const auto& c : capturas) {
        std::vector<double> tempos;
        size_t bytes = 0;
        for (int i = 0; i < kRepeticoes; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            auto captura = plataforma::decodificarBIR(c.bir);
            auto png = plataforma::codificarPNG(captura->Imagem);
            const auto t1 = std::chrono::steady_clock::now();
            if (!png) {
                std::printf("%s: %s\n", c.nome.c_str(), png.error().mensagem().c_str());
                return 1;
            }
            bytes = png->size();
            tempos.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(tempos.begin(), tempos.end());
        std::printf("%-36s %10.3f %10.3f %10zu\n", c.nome.c_str(), tempos.front(), tempos[tempos.size() / 2],
                    bytes);
    }
    return 0;
}
