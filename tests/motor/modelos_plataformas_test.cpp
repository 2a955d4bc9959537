// The same templates, bit for bit, from every build: one image of each shared set is extracted and
// the bytes of its template hashed. The table is the one both the Linux and the Windows builds must
// give; a C runtime's own sine or arc tangent would change some of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "dados_teste.hpp"
#include "motor/transparencia.hpp"

namespace motor::teste {
namespace {

// FNV-1a, 64 bits.
std::uint64_t resumoFnv(std::span<const std::byte> bytes) {
    std::uint64_t h = 0xCBF29CE484222325;
    for (const std::byte b : bytes) {
        h ^= static_cast<std::uint64_t>(b);
        h *= 0x100000001B3;
    }
    return h;
}

struct ModeloEsperado {
    const char* conjunto;
    const char* imagem;
    double dpi;
    int largura;
    int altura;
    std::size_t minucias;  // as many as the reference found
    std::uint64_t resumo;  // of the serialised minutiae (position, direction bits, type)
};

constexpr ModeloEsperado modelosEsperados[] = {
    {"fvc2000-db1b", "101_1", 500, 300, 300, 12, 0x825B141AE2138348},
    {"fvc2000-db2b", "102_3", 500, 256, 364, 40, 0x5B3229F252C5AAA8},
    {"fvc2000-db3b", "103_4", 500, 448, 478, 100, 0x1E27DD32B8A382D1},
    {"fvc2000-db4b", "104_2", 500, 240, 320, 21, 0x1FBA2F16F7781CFD},
    {"fvc2002-db1b", "106_6", 500, 388, 374, 29, 0x7670C6111A20F04B},
    {"fvc2002-db2b", "105_5", 569, 296, 560, 43, 0x486C90105028380F},
    {"fvc2002-db3b", "107_7", 500, 300, 300, 15, 0x9A1B52868ADE5926},
    {"fvc2002-db4b", "108_8", 500, 288, 384, 25, 0x60ED20F4427A401F},
    {"sourceafis-java-test", "1_1", 500, 388, 374, 46, 0x29737A6B12D89B7F},
};

TEST(ModelosEntrePlataformas, MesmosBytesNoLinuxENoWindows) {
    PULAR_SEM_DADOS(dados);
    ReservaTrabalho reserva;
    for (const ModeloEsperado& e : modelosEsperados) {
        const std::string nome = std::string(e.conjunto) + "/" + e.imagem;
        const auto modelo = extrairPng(dados / "digitais" / e.conjunto / (std::string(e.imagem) + ".png"),
                                       e.dpi, e.largura, e.altura, reserva);
        ASSERT_TRUE(modelo) << nome;
        const std::uint64_t resumo = resumoFnv(serializar(modelo->minucias));
        char obtido[32];
        std::snprintf(obtido, sizeof obtido, "0x%016llX", static_cast<unsigned long long>(resumo));
        EXPECT_EQ(modelo->minucias.size(), e.minucias) << nome;
        EXPECT_EQ(resumo, e.resumo) << nome << ": resumo obtido " << obtido;
    }
}

}  // namespace
}  // namespace motor::teste
