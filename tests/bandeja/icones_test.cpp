// The three tray icons as built into the program: their exact layout and the status dot's pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "agente/bandeja/arquivos_ui.hpp"
#include "plataforma/icone.hpp"

namespace {

struct Cor {
    std::uint8_t r, g, b;
};

struct IconeDeCor {
    const char* nome;
    Cor cor;
};

const IconeDeCor icones[] = {
    {"ui/bandeja-verde.ico", {0x00, 0x83, 0x3f}},
    {"ui/bandeja-amarelo.ico", {0xff, 0xb9, 0x00}},
    {"ui/bandeja-vermelho.ico", {0xc6, 0x28, 0x28}},
};

std::uint32_t u32(std::string_view d, size_t pos) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(d[pos + i])) << (8 * i);
    return v;
}

bool daCor(const std::vector<std::uint8_t>& rgba, int lado, int x, int y, Cor cor) {
    const auto* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(lado) + static_cast<size_t>(x)) * 4];
    return p[0] == cor.r && p[1] == cor.g && p[2] == cor.b && p[3] == 255;
}

TEST(IconesBandeja, SeisBitmapsDe32BitsSemCompressao) {
    const int lados[] = {16, 20, 24, 32, 40, 48};
    for (const auto& [nome, cor] : icones) {
        SCOPED_TRACE(nome);
        const auto arquivo = agente::arquivoUI(nome);
        ASSERT_TRUE(arquivo);
        EXPECT_EQ(arquivo->size(), 26054u);
        const auto imagens = plataforma::lerIcone(*arquivo);
        ASSERT_TRUE(imagens) << imagens.error().mensagem();
        ASSERT_EQ(imagens->size(), 6u);
        // The images follow the directory one after the other, each exactly header, colours and mask.
        size_t esperado = 6 + 16 * 6;
        for (size_t i = 0; i < 6; ++i) {
            const auto& imagem = (*imagens)[i];
            const auto lado = static_cast<size_t>(lados[i]);
            EXPECT_EQ(imagem.lado, lados[i]);
            EXPECT_EQ(static_cast<size_t>(imagem.bitmap.data() - arquivo->data()), esperado);
            EXPECT_EQ(imagem.bitmap.size(), 40 + lado * lado * 4 + (lado + 31) / 32 * 4 * lado);
            EXPECT_EQ(u32(imagem.bitmap, 16), 0u) << "sem compressão";
            esperado += imagem.bitmap.size();
        }
        EXPECT_EQ(esperado, arquivo->size());
    }
}

TEST(IconesBandeja, PontoDeStatusNaImagemDe48) {
    for (const auto& [nome, cor] : icones) {
        SCOPED_TRACE(nome);
        const auto imagens = plataforma::lerIcone(*agente::arquivoUI(nome));
        ASSERT_TRUE(imagens);
        const auto& imagem = plataforma::imagemParaLado(*imagens, 48);
        ASSERT_EQ(imagem.lado, 48);
        const auto rgba = plataforma::pixelsRGBA(imagem);
        // The dot spans pixels 23 to 45 across and down, centred on pixel 34.
        for (int i = 23; i <= 45; ++i) {
            EXPECT_TRUE(daCor(rgba, 48, i, 34, cor)) << "x " << i;
            EXPECT_TRUE(daCor(rgba, 48, 34, i, cor)) << "y " << i;
        }
        for (int fora : {22, 46}) {
            EXPECT_FALSE(daCor(rgba, 48, fora, 34, cor)) << "x " << fora;
            EXPECT_FALSE(daCor(rgba, 48, 34, fora, cor)) << "y " << fora;
        }
        // The upper left is the product mark, without the dot's colour.
        EXPECT_FALSE(daCor(rgba, 48, 12, 12, cor));
    }
}

TEST(IconesBandeja, PontoEmTodosOsTamanhosEMascaraDeTransparencia) {
    for (const auto& [nome, cor] : icones) {
        const auto imagens = plataforma::lerIcone(*agente::arquivoUI(nome));
        ASSERT_TRUE(imagens);
        for (const auto& imagem : *imagens) {
            SCOPED_TRACE(std::string(nome) + " " + std::to_string(imagem.lado));
            const int lado = imagem.lado;
            const auto rgba = plataforma::pixelsRGBA(imagem);
            const int centro = static_cast<int>(std::floor(34.5 / 48 * lado));
            EXPECT_TRUE(daCor(rgba, lado, centro, centro, cor));
            // A mask bit is set exactly where the pixel is fully transparent (rows bottom-up).
            const size_t linhaMascara = (static_cast<size_t>(lado) + 31) / 32 * 4;
            const size_t inicioMascara = 40 + static_cast<size_t>(lado * lado) * 4;
            for (int y = 0; y < lado; ++y) {
                for (int x = 0; x < lado; ++x) {
                    const auto byte = static_cast<unsigned char>(
                        imagem.bitmap[inicioMascara + static_cast<size_t>(lado - 1 - y) * linhaMascara +
                                      static_cast<size_t>(x / 8)]);
                    const bool transparente = rgba[(static_cast<size_t>(y * lado + x)) * 4 + 3] == 0;
                    ASSERT_EQ((byte & (0x80 >> (x % 8))) != 0, transparente) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
