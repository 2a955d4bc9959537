// The three tray icons as built into the program: their exact layout, the status dot's pixels and the
// figure drawn in each dot (a check, a clock, a cross), which tells the states apart without colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "agente/bandeja/arquivos_ui.hpp"
#include "plataforma/comum/icone.hpp"

namespace {

struct Cor {
    std::uint8_t r, g, b;
};

struct Ponto {
    int x, y;
};

struct IconeDeCor {
    const char* nome;
    Cor cor;
    Cor corFigura;
    // Pixels of the 48-pixel image wholly on the figure: for the check its corner and both arms, for
    // the clock its minute hand and the left of its ring, for the cross its centre and one arm.
    std::vector<Ponto> naFigura;
};

const Cor claro{0xfa, 0xfa, 0xfa};
const Cor escuro{0x1a, 0x1a, 0x1a};

const IconeDeCor icones[] = {
    {"ui/bandeja-verde.ico", {0x00, 0x83, 0x3f}, claro, {{32, 38}, {28, 34}, {39, 31}}},
    {"ui/bandeja-amarelo.ico", {0xff, 0xb9, 0x00}, escuro, {{34, 30}, {34, 32}, {28, 34}}},
    {"ui/bandeja-vermelho.ico", {0xc6, 0x28, 0x28}, claro, {{34, 34}, {31, 31}, {37, 37}}},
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
    for (const auto& [nome, cor, corFigura, naFigura] : icones) {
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

std::vector<std::uint8_t> pixels48(const char* nome) {
    const auto imagens = plataforma::lerIcone(*agente::arquivoUI(nome));
    if (!imagens) return {};
    const auto& imagem = plataforma::imagemParaLado(*imagens, 48);
    if (imagem.lado != 48) return {};
    return plataforma::pixelsRGBA(imagem);
}

TEST(IconesBandeja, PontoEFiguraNaImagemDe48) {
    for (const auto& [nome, cor, corFigura, naFigura] : icones) {
        SCOPED_TRACE(nome);
        const auto rgba = pixels48(nome);
        ASSERT_FALSE(rgba.empty());
        // The dot spans pixels 23 to 45 across and down, centred on pixel 34; its rim, outside the
        // figure, is its plain colour.
        for (int i : {23, 24, 25, 43, 44, 45}) {
            EXPECT_TRUE(daCor(rgba, 48, i, 34, cor)) << "x " << i;
            EXPECT_TRUE(daCor(rgba, 48, 34, i, cor)) << "y " << i;
        }
        for (int fora : {22, 46}) {
            EXPECT_FALSE(daCor(rgba, 48, fora, 34, cor)) << "x " << fora;
            EXPECT_FALSE(daCor(rgba, 48, 34, fora, cor)) << "y " << fora;
        }
        EXPECT_TRUE(daCor(rgba, 48, 28, 28, cor)) << "dentro do ponto, fora da figura";
        for (const auto [x, y] : naFigura)
            EXPECT_TRUE(daCor(rgba, 48, x, y, corFigura)) << "figura em " << x << "," << y;
        // The upper left is the product mark, without the dot's colour.
        EXPECT_FALSE(daCor(rgba, 48, 12, 12, cor));
    }
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminancia(Cor c) {
    const auto canal = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.r) + 0.7152 * canal(c.g) + 0.0722 * canal(c.b);
}

double contraste(Cor a, Cor b) {
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(IconesBandeja, FigurasLegiveisEDiferentesEntreSi) {
    // Where each figure lies in the 48-pixel image.
    std::vector<std::vector<bool>> figuras;
    for (const auto& [nome, cor, corFigura, naFigura] : icones) {
        SCOPED_TRACE(nome);
        EXPECT_GE(contraste(cor, corFigura), 4.5);
        const auto rgba = pixels48(nome);
        ASSERT_FALSE(rgba.empty());
        std::vector<bool> figura;
        int total = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                figura.push_back(daCor(rgba, 48, x, y, corFigura));
                total += figura.back() ? 1 : 0;
            }
        EXPECT_GE(total, 25) << "a figura mal aparece";
        figuras.push_back(std::move(figura));
    }
    // Any two figures differ in at least 20 pixels: a shape, not a shade, tells the states apart.
    for (size_t a = 0; a < figuras.size(); ++a)
        for (size_t b = a + 1; b < figuras.size(); ++b) {
            int diferentes = 0;
            for (size_t i = 0; i < figuras[a].size(); ++i)
                diferentes += figuras[a][i] != figuras[b][i] ? 1 : 0;
            EXPECT_GE(diferentes, 20) << icones[a].nome << " e " << icones[b].nome;
        }
}

TEST(IconesBandeja, PontoEmTodosOsTamanhosEMascaraDeTransparencia) {
    for (const auto& [nome, cor, corFigura, naFigura] : icones) {
        const auto imagens = plataforma::lerIcone(*agente::arquivoUI(nome));
        ASSERT_TRUE(imagens);
        for (const auto& imagem : *imagens) {
            SCOPED_TRACE(std::string(nome) + " " + std::to_string(imagem.lado));
            const int lado = imagem.lado;
            const auto rgba = plataforma::pixelsRGBA(imagem);
            // On the centre row, four fifths of the radius left of the centre: inside the dot, outside
            // its figure.
            const double centro = 34.5 / 48 * lado;
            const int linha = static_cast<int>(std::floor(centro));
            const int coluna = static_cast<int>(std::floor(centro - 0.8 * 11.5 / 48 * lado));
            EXPECT_TRUE(daCor(rgba, lado, coluna, linha, cor));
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
