/*
 * Supplies the image that the capture tests deliver: the real file if the environment points to
 * one that decodes, otherwise a pattern computed the same way each time.
 */
#include "imagem_digital.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace teste {
namespace {

// An empty path means that the variable is not set.
std::filesystem::path arquivoReal() {
    const char* dados = std::getenv("VESTRIO_DADOS_COMPARTILHADOS");
    if (dados == nullptr) return {};
    return std::filesystem::path(dados) / "digitais" / "fvc2000-db1b" / "101_1.png";
}

plataforma::ImagemCinza gerada() {
    const int largura = 300, altura = 280;
    plataforma::ImagemCinza img{largura, altura, std::vector<std::uint8_t>(size_t(largura) * altura)};
    for (int y = 0; y < altura; ++y) {
        for (int x = 0; x < largura; ++x) {
            // One ridge spans 8 pixels, and the sine of y shifts it sideways by up to 12, which
            // bends the lines.
            const double fase = (x + 12 * std::sin(y / 40.0)) / 8.0 * 2 * std::numbers::pi;
            // Flattens some 23x17 blocks to break ridges: column 1, row 5 gives 7 + 15 = 22, a
            // multiple of 11.
            const bool corte = ((x / 23) * 7 + (y / 17) * 3) % 11 == 0;
            const double v = corte ? 0.8 : std::sin(fase);
            // Stays between 18 and 238, within a byte.
            img.pixels[size_t(y) * largura + size_t(x)] = static_cast<std::uint8_t>(128 + 110 * v);
        }
    }
    return img;
}

}  // namespace

plataforma::ImagemCinza imagemDeDigital() {
    const auto arquivo = arquivoReal();
    std::error_code ec;
    if (arquivo.empty() || !std::filesystem::exists(arquivo, ec)) return gerada();
    std::ifstream f(arquivo, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(f)),
                                        std::istreambuf_iterator<char>());
    auto img = plataforma::decodificarPNG(png);
    return img ? *img : gerada();
}

std::string origemDaImagem() {
    const auto arquivo = arquivoReal();
    std::error_code ec;
    return !arquivo.empty() && std::filesystem::exists(arquivo, ec) ? arquivo.string() : "imagem gerada";
}

}  // namespace teste
