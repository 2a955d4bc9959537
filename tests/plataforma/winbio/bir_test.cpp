#include "plataforma/winbio/registro_bir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "plataforma/winbio/registro_bir.hpp"

using plataforma::decodificarBIR;
using Bytes = std::vector<std::uint8_t>;

namespace {

void poe16(Bytes& b, size_t pos, std::uint32_t v) {
    b[pos] = static_cast<std::uint8_t>(v);
    b[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

void poe32(Bytes& b, size_t pos, std::uint32_t v) {
    poe16(b, pos, v & 0xFFFF);
    poe16(b, pos + 2, v >> 16);
}

// A record of `total` bytes whose standard block descriptor says (tamanho, offset) and whose block
// carries the given fields; pixels are 1, 2, 3... from block offset 56 onwards.
struct Registro {
    size_t total = 92;
    std::uint32_t tamanho = 60;
    std::uint32_t offset = 32;
    std::uint32_t resolucao = 500;
    std::uint32_t resolucaoVertical = 500;
    std::uint8_t unidade = 1;
    std::uint8_t profundidade = 8;
    std::uint8_t compressao = 0;
    std::uint32_t largura = 2;
    std::uint32_t altura = 2;

    Bytes bytes() const {
        Bytes b(total, 0);
        poe32(b, 8, tamanho);
        poe32(b, 12, offset);
        const size_t o = offset;
        if (o + 56 <= total) {
            poe16(b, o + 28, resolucao);
            poe16(b, o + 30, resolucaoVertical);
            b[o + 33] = unidade;
            b[o + 34] = profundidade;
            b[o + 35] = compressao;
            poe16(b, o + 44, largura);
            poe16(b, o + 46, altura);
            for (size_t i = o + 56; i < total; ++i)
                b[i] = static_cast<std::uint8_t>(i - o - 55);
        }
        return b;
    }
};

Registro com(auto mudar) {
    Registro r;
    mudar(r);
    return r;
}

}  // namespace

TEST(DecodificarBIR, MenorRegistroUtil) {
    const Bytes b = Registro{}.bytes();
    ASSERT_EQ(b.size(), 92u);
    auto c = decodificarBIR(b);
    ASSERT_TRUE(c.has_value()) << c.error().mensagem();
    EXPECT_EQ(c->Imagem.largura, 2);
    EXPECT_EQ(c->Imagem.altura, 2);
    EXPECT_EQ(c->Imagem.pixels, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(c->DPI, 500.0);
}

TEST(DecodificarBIR, FalhasNaOrdemDasVerificacoes) {
    struct Caso {
        const char* nome;
        Bytes bir;
        std::string mensagem;
    };
    const Caso casos[] = {
        {"31 bytes", Bytes(31, 0), "BIR com 31 bytes, menor que o cabeçalho (32)"},
        {"vazio", Bytes{}, "BIR com 0 bytes, menor que o cabeçalho (32)"},
        {"tamanho zero com offset dentro", com([](Registro& r) { r.tamanho = 0; }).bytes(),
         "StandardDataBlock inválido (offset 32, tamanho 0, BIR 92 bytes)"},
        {"bloco passa do fim", com([](Registro& r) { r.tamanho = 61; }).bytes(),
         "StandardDataBlock inválido (offset 32, tamanho 61, BIR 92 bytes)"},
        {"soma que daria a volta em 32 bits", com([](Registro& r) { r.offset = 0xFFFFFFF0; }).bytes(),
         "StandardDataBlock inválido (offset 4294967280, tamanho 60, BIR 92 bytes)"},
        {"bloco menor que os cabeçalhos ANSI", com([](Registro& r) { r.tamanho = 55; }).bytes(),
         "StandardDataBlock com 55 bytes, menor que header+record ANSI 381"},
        {"compressão 1", com([](Registro& r) { r.compressao = 1; }).bytes(),
         "imagem não suportada: 8 bits por pixel, compressão 1 (esperado 8 bits, sem compressão)"},
        {"16 bits", com([](Registro& r) { r.profundidade = 16; }).bytes(),
         "imagem não suportada: 16 bits por pixel, compressão 0 (esperado 8 bits, sem compressão)"},
        {"1x1 em bloco de 56", com([](Registro& r) {
                                   r.tamanho = 56;
                                   r.largura = r.altura = 1;
                               }).bytes(),
         "imagem 1x1 não cabe nos 0 bytes de pixels do bloco"},
        {"largura zero", com([](Registro& r) { r.largura = 0; }).bytes(),
         "imagem 0x2 não cabe nos 4 bytes de pixels do bloco"},
        {"altura zero", com([](Registro& r) { r.altura = 0; }).bytes(),
         "imagem 2x0 não cabe nos 4 bytes de pixels do bloco"},
        {"um pixel a mais", com([](Registro& r) { r.largura = 5; }).bytes(),
         "imagem 5x2 não cabe nos 4 bytes de pixels do bloco"},
        {"65535x65535", com([](Registro& r) { r.largura = r.altura = 65535; }).bytes(),
         "imagem 65535x65535 não cabe nos 4 bytes de pixels do bloco"},
        {"várias falhas: vale a primeira", com([](Registro& r) {
                                               r.tamanho = 40;
                                               r.profundidade = 16;
                                               r.largura = 0;
                                           }).bytes(),
         "StandardDataBlock com 40 bytes, menor que header+record ANSI 381"},
    };
    for (const Caso& c : casos) {
        auto r = decodificarBIR(c.bir);
        ASSERT_FALSE(r.has_value()) << c.nome;
        EXPECT_EQ(r.error().mensagem(), c.mensagem) << c.nome;
        EXPECT_FALSE(r.error().causa().has_value()) << c.nome;
    }
}

TEST(DecodificarBIR, LimitesAceitos) {
    struct Caso {
        const char* nome;
        Registro r;
        int largura, altura;
        Bytes pixels;
    };
    const Caso casos[] = {
        // Block ending exactly at the record's last byte, pixels filling it exactly.
        {"bloco até o último byte",
         com([](Registro& r) {
             r.total = 32 + 56 + 6;
             r.tamanho = 62;
             r.largura = 3;
         }),
         3,
         2,
         {1, 2, 3, 4, 5, 6}},
        // Extra bytes after the pixels, inside and after the block, are ignored.
        {"bytes a mais ignorados",
         com([](Registro& r) {
             r.total = 200;
             r.tamanho = 100;
             r.offset = 40;
             r.largura = 1;
             r.altura = 3;
         }),
         1,
         3,
         {1, 2, 3}},
    };
    for (const Caso& c : casos) {
        auto cap = decodificarBIR(c.r.bytes());
        ASSERT_TRUE(cap.has_value()) << c.nome << ": " << cap.error().mensagem();
        EXPECT_EQ(cap->Imagem.largura, c.largura) << c.nome;
        EXPECT_EQ(cap->Imagem.altura, c.altura) << c.nome;
        EXPECT_EQ(cap->Imagem.pixels, c.pixels) << c.nome;
    }
}

TEST(DecodificarBIR, Resolucao) {
    struct Caso {
        std::uint32_t resolucao;
        std::uint8_t unidade;
        std::uint32_t vertical;
        double dpi;
    };
    const Caso casos[] = {
        {500, 1, 500, 500}, {197, 2, 197, 500.38}, {0, 1, 0, 500},     {0, 2, 0, 500},
        {500, 0, 500, 500}, {500, 7, 500, 500},    {569, 1, 300, 569}, {0, 2, 197, 500},
    };
    for (const Caso& c : casos) {
        auto cap = decodificarBIR(com([&](Registro& r) {
                                      r.resolucao = c.resolucao;
                                      r.unidade = c.unidade;
                                      r.resolucaoVertical = c.vertical;
                                  }).bytes());
        ASSERT_TRUE(cap.has_value());
        EXPECT_DOUBLE_EQ(cap->DPI, c.dpi) << c.resolucao << " unidade " << int(c.unidade);
    }
}

// The record our platforms build from an image is shaped as the framework delivers one, and decodes
// back to the same image.
TEST(MontarRegistroBIR, FormaDoRegistroDoWindows) {
    const plataforma::ImagemCinza img{3, 2, {10, 20, 30, 40, 50, 60}};
    const Bytes b = plataforma::montarRegistroBIR(img, 500);
    ASSERT_EQ(b.size(), 32u + 48 + 40 + 16 + 6);
    struct Campo {
        const char* nome;
        size_t posicao;
        Bytes esperado;
    };
    const Campo campos[] = {
        {"HeaderBlock: 48 bytes em 32", 0, {48, 0, 0, 0, 32, 0, 0, 0}},
        {"StandardDataBlock: 62 bytes em 80", 8, {62, 0, 0, 0, 80, 0, 0, 0}},
        {"VendorDataBlock e SignatureBlock ausentes", 16, Bytes(16, 0)},
        {"ValidFields: versões, tipo e propósito", 32, {0x40, 0x07}},
        {"HeaderVersion e PatronHeaderVersion 0x11", 34, {0x11, 0x11}},
        {"DataFlags: bruto, com máscara de opções", 36, {0x28}},
        {"Type: digital", 40, {8, 0, 0, 0}},
        {"Subtype, Purpose, DataQuality", 44, {0, 0, 0xFF}},
        {"BiometricDataFormat: INCITS, ANSI 381", 72, {0x1B, 0x00, 0x01, 0x04}},
        {"RecordLength", 80, {62, 0, 0, 0, 0, 0, 0, 0}},
        {"FormatIdentifier e VersionNumber na ordem da norma", 88, {'F', 'I', 'R', 0, '0', '1', '0', 0}},
        {"resoluções de varredura e de imagem", 104, {0xF4, 1, 0xF4, 1, 0xF4, 1, 0xF4, 1}},
        {"ElementCount, ScaleUnits, PixelDepth, compressão", 112, {1, 1, 8, 0}},
        {"BlockLength, largura e altura", 120, {22, 0, 0, 0, 3, 0, 2, 0}},
        {"pixels", 136, {10, 20, 30, 40, 50, 60}},
    };
    for (const Campo& c : campos)
        EXPECT_EQ(Bytes(b.begin() + static_cast<long>(c.posicao),
                        b.begin() + static_cast<long>(c.posicao + c.esperado.size())),
                  c.esperado)
            << c.nome;
    auto cap = decodificarBIR(b);
    ASSERT_TRUE(cap.has_value()) << cap.error().mensagem();
    EXPECT_EQ(cap->Imagem.pixels, img.pixels);
    EXPECT_EQ(cap->Imagem.largura, 3);
    EXPECT_EQ(cap->DPI, 500.0);
}
