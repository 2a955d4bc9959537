#include "plataforma/comum/icone.hpp"

#include <gtest/gtest.h>

namespace {

void u16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

void u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// One 2x2 image: top row red then transparent, bottom row green then blue (rows stored bottom-up).
std::string icone2x2(std::uint16_t bits = 32, std::uint32_t compressao = 0) {
    std::string bitmap;
    u32(bitmap, 40);
    u32(bitmap, 2);
    u32(bitmap, 4);
    u16(bitmap, 1);
    u16(bitmap, bits);
    u32(bitmap, compressao);
    bitmap += std::string(20, '\0');
    bitmap += std::string(
        "\x00\xff\x00\xff"
        "\xff\x00\x00\xff",
        8);  // bottom: green, blue (BGRA)
    bitmap += std::string(
        "\x00\x00\xff\xff"
        "\x00\x00\x00\x00",
        8);  // top: red, transparent
    bitmap += std::string(
        "\x00\x00\x00\x00"
        "\x40\x00\x00\x00",
        8);  // mask
    std::string ico;
    u16(ico, 0);
    u16(ico, 1);
    u16(ico, 1);
    ico += std::string("\x02\x02\x00\x00", 4);
    u16(ico, 1);
    u16(ico, 32);
    u32(ico, static_cast<std::uint32_t>(bitmap.size()));
    u32(ico, 22);
    return ico + bitmap;
}

TEST(Icone, PixelsDeCimaParaBaixoEmRGBA) {
    const std::string ico = icone2x2();
    const auto imagens = plataforma::lerIcone(ico);
    ASSERT_TRUE(imagens) << imagens.error().mensagem();
    ASSERT_EQ(imagens->size(), 1u);
    EXPECT_EQ(imagens->at(0).lado, 2);
    EXPECT_EQ(plataforma::pixelsRGBA(imagens->at(0)),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 255}));
}

TEST(Icone, ArquivosQueNaoSaoBitmapsDe32BitsSaoRecusados) {
    const std::string bom = icone2x2();
    std::string foraDoArquivo = bom;
    foraDoArquivo[18] = '\x7f';  // offset far past the end
    std::string tamanhoEnorme = bom;
    tamanhoEnorme[17] = '\x7f';
    const std::string casos[] = {
        "",
        bom.substr(0, 5),
        bom.substr(0, 21),
        bom.substr(0, bom.size() - 1),
        foraDoArquivo,
        tamanhoEnorme,
        icone2x2(24),
        icone2x2(32, 3),
        std::string("\x00\x00\x02\x00\x01\x00", 6) + bom.substr(6),  // a cursor file, not an icon
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.size());
        EXPECT_FALSE(plataforma::lerIcone(caso));
    }
}

TEST(Icone, ImagemParaUmLado) {
    const std::string b(1, '\0');
    const std::vector<plataforma::ImagemIcone> imagens{{16, b}, {48, b}, {24, b}, {32, b}};
    const std::pair<int, int> casos[] = {{0, 16}, {16, 16}, {17, 24}, {24, 24}, {30, 32}, {48, 48}, {64, 48}};
    for (const auto& [pedido, escolhido] : casos)
        EXPECT_EQ(plataforma::imagemParaLado(imagens, pedido).lado, escolhido) << pedido;
}

}  // namespace
