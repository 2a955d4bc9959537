#include "plataforma/comum/icone.hpp"

#include <cstring>

#include "nucleo/formatacao.hpp"

namespace plataforma {
namespace {

constexpr size_t tamanhoCabecalhoIcone = 6;
constexpr size_t tamanhoEntrada = 16;
constexpr size_t tamanhoCabecalhoBitmap = 40;

std::uint32_t lerU32(std::string_view d, size_t pos) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(d[pos + i])) << (8 * i);
    return v;
}

std::uint16_t lerU16(std::string_view d, size_t pos) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[pos]) |
                                      static_cast<unsigned char>(d[pos + 1]) << 8);
}

size_t bytesMascara(int lado) {
    return (static_cast<size_t>(lado) + 31) / 32 * 4 * static_cast<size_t>(lado);
}

size_t bytesCores(int lado) {
    return static_cast<size_t>(lado) * static_cast<size_t>(lado) * 4;
}

nucleo::Resultado<ImagemIcone> lerImagem(std::string_view arquivo, size_t entrada) {
    const auto larguraByte = static_cast<unsigned char>(arquivo[entrada]);
    const int lado = larguraByte == 0 ? 256 : larguraByte;
    const std::uint32_t tamanho = lerU32(arquivo, entrada + 8);
    const std::uint32_t inicio = lerU32(arquivo, entrada + 12);
    if (inicio > arquivo.size() || tamanho > arquivo.size() - inicio)
        return nucleo::falha(nucleo::erroF("ícone: imagem de %d pixels fora do arquivo", lado));
    const std::string_view bitmap = arquivo.substr(inicio, tamanho);
    if (bitmap.size() < tamanhoCabecalhoBitmap + bytesCores(lado) + bytesMascara(lado) ||
        lerU32(bitmap, 0) != tamanhoCabecalhoBitmap ||
        lerU32(bitmap, 4) != static_cast<std::uint32_t>(lado) ||
        lerU32(bitmap, 8) != static_cast<std::uint32_t>(2 * lado) || lerU16(bitmap, 14) != 32 ||
        lerU32(bitmap, 16) != 0)
        return nucleo::falha(nucleo::erroF("ícone: a imagem de %d pixels não é um bitmap de 32 bits", lado));
    return ImagemIcone{lado, bitmap};
}

}  // namespace

nucleo::Resultado<std::vector<ImagemIcone>> lerIcone(std::string_view arquivo) {
    if (arquivo.size() < tamanhoCabecalhoIcone || lerU16(arquivo, 0) != 0 || lerU16(arquivo, 2) != 1)
        return nucleo::falha(nucleo::Erro("ícone: não é um arquivo .ico"));
    const size_t quantas = lerU16(arquivo, 4);
    if (quantas == 0 || arquivo.size() < tamanhoCabecalhoIcone + quantas * tamanhoEntrada)
        return nucleo::falha(nucleo::Erro("ícone: diretório de imagens incompleto"));
    std::vector<ImagemIcone> imagens;
    for (size_t i = 0; i < quantas; ++i) {
        auto imagem = lerImagem(arquivo, tamanhoCabecalhoIcone + i * tamanhoEntrada);
        if (!imagem) return nucleo::falha(imagem.error());
        imagens.push_back(*imagem);
    }
    return imagens;
}

const ImagemIcone& imagemParaLado(const std::vector<ImagemIcone>& imagens, int lado) {
    const ImagemIcone* escolhida = nullptr;
    const ImagemIcone* maior = &imagens.front();
    for (const auto& imagem : imagens) {
        if (imagem.lado > maior->lado) maior = &imagem;
        if (imagem.lado >= lado && (escolhida == nullptr || imagem.lado < escolhida->lado))
            escolhida = &imagem;
    }
    return escolhida != nullptr ? *escolhida : *maior;
}

std::vector<std::uint8_t> pixelsRGBA(const ImagemIcone& imagem) {
    const auto lado = static_cast<size_t>(imagem.lado);
    std::vector<std::uint8_t> rgba(lado * lado * 4);
    for (size_t y = 0; y < lado; ++y) {
        // Rows are stored from the bottom up.
        const char* origem = imagem.bitmap.data() + tamanhoCabecalhoBitmap + (lado - 1 - y) * lado * 4;
        for (size_t x = 0; x < lado; ++x) {
            const auto* bgra = reinterpret_cast<const unsigned char*>(origem + x * 4);
            std::uint8_t* destino = &rgba[(y * lado + x) * 4];
            destino[0] = bgra[2];
            destino[1] = bgra[1];
            destino[2] = bgra[0];
            destino[3] = bgra[3];
        }
    }
    return rgba;
}

}  // namespace plataforma
