#include "plataforma/png.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using plataforma::codificarPNG;
using plataforma::decodificarPNG;
using plataforma::ImagemCinza;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A PNG written by hand, independently of the codec under test: unfiltered rows in stored deflate blocks.
std::uint32_t crc32(const Bytes& dados, size_t inicio) {
    std::uint32_t c = 0xFFFFFFFF;
    for (size_t i = inicio; i < dados.size(); ++i) {
        c ^= dados[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void u32(Bytes& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<std::uint8_t>(x >> s));
}

void bloco(Bytes& png, const std::string& tipo, const Bytes& dados) {
    u32(png, static_cast<std::uint32_t>(dados.size()));
    const size_t inicio = png.size();
    png.insert(png.end(), tipo.begin(), tipo.end());
    png.insert(png.end(), dados.begin(), dados.end());
    u32(png, crc32(png, inicio));
}

Bytes zlibArmazenado(const Bytes& dados) {
    Bytes z = {0x78, 0x01, 0x01};
    const auto n = static_cast<std::uint16_t>(dados.size());
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), dados.begin(), dados.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t x : dados) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    u32(z, (b << 16) | a);
    return z;
}

struct PNGFeito {
    int largura;
    int altura;
    std::uint8_t tipoCor;
    std::uint8_t profundidade;
    std::vector<Bytes> linhas;  // raw row bytes, without the filter byte
    Bytes plte = {};
    Bytes trns = {};
};

Bytes montar(const PNGFeito& p) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    u32(ihdr, static_cast<std::uint32_t>(p.largura));
    u32(ihdr, static_cast<std::uint32_t>(p.altura));
    ihdr.insert(ihdr.end(), {p.profundidade, p.tipoCor, 0, 0, 0});
    bloco(png, "IHDR", ihdr);
    if (!p.plte.empty()) bloco(png, "PLTE", p.plte);
    if (!p.trns.empty()) bloco(png, "tRNS", p.trns);
    Bytes brutos;
    for (const Bytes& l : p.linhas) {
        brutos.push_back(0);
        brutos.insert(brutos.end(), l.begin(), l.end());
    }
    bloco(png, "IDAT", zlibArmazenado(brutos));
    bloco(png, "IEND", {});
    return png;
}

// Chunk types in file order.
std::vector<std::string> blocos(const Bytes& png) {
    std::vector<std::string> tipos;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const size_t n = (size_t{png[pos]} << 24) | (size_t{png[pos + 1]} << 16) |
                         (size_t{png[pos + 2]} << 8) | png[pos + 3];
        tipos.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(pos + 8));
        pos += 12 + n;
    }
    return tipos;
}

ImagemCinza imagemDeTeste(int largura, int altura) {
    ImagemCinza img{largura, altura, Bytes(size_t(largura) * size_t(altura))};
    std::uint32_t semente = 12345;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        semente = semente * 1103515245 + 12345;
        const auto x = static_cast<int>(i % size_t(largura));
        img.pixels[i] = static_cast<std::uint8_t>(x * 3 + static_cast<int>((semente >> 16) % 40));
    }
    return img;
}

}  // namespace

TEST(PNG, IdaEVoltaComSoBlocosCriticos) {
    for (auto [w, h] : {std::pair{1, 1}, {37, 23}, {300, 2}, {388, 374}}) {
        const ImagemCinza img = imagemDeTeste(w, h);
        auto png = codificarPNG(img);
        ASSERT_TRUE(png.has_value()) << png.error().mensagem();
        EXPECT_EQ(blocos(*png).front(), "IHDR");
        EXPECT_EQ(blocos(*png).back(), "IEND");
        for (const std::string& t : blocos(*png))
            EXPECT_TRUE(t == "IHDR" || t == "IDAT" || t == "IEND") << t;
        EXPECT_EQ((*png)[24], 8) << "profundidade";
        EXPECT_EQ((*png)[25], 0) << "tipo de cor cinza";
        auto volta = decodificarPNG(*png);
        ASSERT_TRUE(volta.has_value()) << volta.error().mensagem();
        EXPECT_EQ(volta->largura, w);
        EXPECT_EQ(volta->altura, h);
        EXPECT_EQ(volta->pixels, img.pixels);
    }
}

TEST(PNG, CodificarRecusaImagemIncoerente) {
    EXPECT_FALSE(codificarPNG(ImagemCinza{2, 2, Bytes(3)}).has_value());
    EXPECT_FALSE(codificarPNG(ImagemCinza{0, 0, {}}).has_value());
}

// Every colour type and depth decodes to the grey that the reference platform computes: 16-bit
// channels premultiplied by alpha, then (19595r + 38470g + 7471b + 2^15) >> 24.
TEST(PNG, TiposDeCorViramCinza) {
    struct Caso {
        const char* nome;
        PNGFeito png;
        Bytes esperado;
    };
    const Caso casos[] = {
        {"cinza 8", {3, 1, 0, 8, {{0, 128, 255}}}, {0, 128, 255}},
        {"cinza 1", {3, 1, 0, 1, {{0b10100000}}}, {255, 0, 255}},
        {"cinza 2", {4, 1, 0, 2, {{0b00011011}}}, {0, 0x55, 0xAA, 0xFF}},
        {"cinza 4", {3, 1, 0, 4, {{0x07, 0xF0}}}, {0, 0x77, 0xFF}},
        {"cinza 16", {3, 1, 0, 16, {{0x12, 0x34, 0xFF, 0xFF, 0x00, 0xFF}}}, {0x12, 0xFF, 0x00}},
        {"cinza 8 com tRNS", {2, 1, 0, 8, {{128, 100}}, {}, {0, 128}}, {0, 100}},
        {"RGB 8", {2, 2, 2, 8, {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 10, 20, 30}}}, {76, 150, 29, 18}},
        {"RGB 16",
         {2, 1, 2, 16, {{0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}},
         {151, 73}},
        {"RGBA 8",
         {4, 1, 6, 8, {{255, 255, 255, 128, 200, 100, 50, 0, 0, 0, 0, 255, 90, 180, 40, 200}}},
         {128, 0, 0, 107}},
        {"RGBA 16",
         {2,
          1,
          6,
          16,
          {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFE, 0xDC}}},
         {128, 73}},
        {"cinza+alfa 8", {3, 1, 4, 8, {{200, 128, 255, 255, 77, 1}}}, {100, 255, 0}},
        {"paleta com tRNS",
         {3, 1, 3, 8, {{0, 1, 2}}, {255, 0, 0, 0, 128, 255, 250, 250, 250}, {255, 64}},
         {76, 26, 250}},
        {"paleta 2 bits", {3, 1, 3, 2, {{0b00011000}}, {0, 0, 0, 255, 255, 255, 10, 20, 30}}, {0, 255, 18}},
    };
    for (const Caso& c : casos) {
        auto img = decodificarPNG(montar(c.png));
        ASSERT_TRUE(img.has_value()) << c.nome << ": " << img.error().mensagem();
        EXPECT_EQ(img->largura, c.png.largura) << c.nome;
        EXPECT_EQ(img->altura, c.png.altura) << c.nome;
        EXPECT_EQ(img->pixels, c.esperado) << c.nome;
    }
}

TEST(PNG, BytesQueNaoSaoPNG) {
    const Bytes casos[] = {{}, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, {0x89, 'P', 'N', 'G'}};
    for (const Bytes& b : casos) {
        auto r = decodificarPNG(b);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().mensagem(), "png: os dados não são uma imagem PNG");
    }
}

TEST(PNG, ArquivoTruncadoOuCorrompido) {
    const Bytes png = *codificarPNG(imagemDeTeste(64, 64));
    for (size_t corte : {size_t{8}, size_t{20}, size_t{40}, png.size() / 2, png.size() - 20})
        EXPECT_FALSE(decodificarPNG(std::span(png).first(corte)).has_value()) << "cortado em " << corte;
    Bytes estragado = png;
    estragado[17] ^= 0xFF;  // IHDR width: its CRC no longer matches
    EXPECT_FALSE(decodificarPNG(estragado).has_value());
}

// A few bytes declaring a huge image are refused before any pixel memory is taken, with the size in the
// message; images up to 4096 x 4096 pixels, in any shape, still decode.
TEST(PNG, TamanhoDeclaradoAlemDoLimite) {
    const PNGFeito bombas[] = {{60000, 60000, 0, 8, {}},
                               {4097, 4096, 6, 16, {}},
                               {1, 16777217, 0, 8, {}},
                               {2147483647, 3, 2, 8, {}}};
    for (const PNGFeito& b : bombas) {
        auto r = decodificarPNG(montar(b));
        ASSERT_FALSE(r.has_value()) << b.largura << "x" << b.altura;
        EXPECT_EQ(r.error().mensagem(), "png: a imagem declara " + std::to_string(b.largura) + "x" +
                                            std::to_string(b.altura) +
                                            " pixels, mais que o máximo aceito de 16777216 pixels "
                                            "(4096x4096); use a imagem de uma digital");
    }
    for (auto [w, h] : {std::pair{4096, 4096}, {8192, 2048}}) {
        auto volta = decodificarPNG(*codificarPNG(imagemDeTeste(w, h)));
        ASSERT_TRUE(volta.has_value()) << w << "x" << h << ": " << volta.error().mensagem();
        EXPECT_EQ(volta->pixels.size(), size_t(w) * size_t(h));
    }
}

TEST(PNG, DigitalReal) {
    const char* dados = std::getenv("VESTRIO_DADOS_COMPARTILHADOS");
    const std::filesystem::path arquivo =
        std::filesystem::path(dados ? dados : "") / "digitais" / "fvc2000-db1b" / "101_1.png";
    if (dados == nullptr || !std::filesystem::exists(arquivo))
        GTEST_SKIP() << "sem as imagens compartilhadas de digitais em " << arquivo;
    std::ifstream f(arquivo, std::ios::binary);
    const Bytes png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto img = decodificarPNG(png);
    ASSERT_TRUE(img.has_value()) << img.error().mensagem();
    EXPECT_EQ(img->largura, 300);
    EXPECT_EQ(img->altura, 300);
    auto volta = decodificarPNG(*codificarPNG(*img));
    ASSERT_TRUE(volta.has_value());
    EXPECT_EQ(volta->pixels, img->pixels);
}
