// Reads the random records GerarTabelaMatematica.java writes with "--aleatorios N" on standard input
// and counts where the engine's sine, cosine, power and atan2 differ from StrictMath's bits.
// Exit status 1 when any differs (or nothing was read).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "motor/matematica.hpp"

namespace {

bool difere(double obtido, double esperado) {
    return std::bit_cast<std::uint64_t>(obtido) != std::bit_cast<std::uint64_t>(esperado);
}

}  // namespace

int main() {
    using namespace motor;
    unsigned char bytes[11 * 8];
    long registros = 0;
    long trig = 0, pot = 0, atan2 = 0, enormes = 0;
    while (std::fread(bytes, sizeof bytes, 1, stdin) == 1) {
        double v[11];
        for (int i = 0; i < 11; ++i) {
            std::uint64_t u = 0;
            for (int b = 7; b >= 0; --b)
                u = u << 8 | bytes[i * 8 + b];
            v[i] = std::bit_cast<double>(u);
        }
        ++registros;
        trig += difere(seno(v[0]), v[1]) + difere(cosseno(v[0]), v[2]);
        pot += difere(potencia(3, v[3]), v[4]);
        atan2 += difere(arcoTangente2(v[5], v[6]), v[7]);
        enormes += difere(seno(v[8]), v[9]) + difere(cosseno(v[8]), v[10]);
    }
    std::printf(
        "%ld registros; diferenças: seno/cosseno %ld, potência %ld, atan2 %ld, argumentos de toda grandeza "
        "%ld\n",
        registros, trig, pot, atan2, enormes);
    return registros > 0 && trig + pot + atan2 + enormes == 0 ? 0 : 1;
}
