/*
 * Turns a raw biometric record into a grey image and its resolution. It follows the record's
 * second descriptor to the standard block, checks each size before reading the fields it covers,
 * accepts only uncompressed 8-bit pixels and copies them out. Sizes are held in 64 bits so that
 * sums and products of the record's own numbers cannot wrap.
 */
#include "agente/captura/bir.hpp"

#include <algorithm>

#include "nucleo/formatacao.hpp"

namespace agente {
namespace {

// Four block descriptors (size, offset) of 8 bytes each: header, standard, vendor, signature.
constexpr std::uint64_t kCabecalhoBIR = 32;
// General header and one finger image record header, as laid out in memory with their padding.
constexpr std::uint64_t kCabecalhoANSI = 56;

// Builds the little-endian value byte by byte, so the pointer needs no alignment: F4 01 gives
// 0x01F4, which is 500.
std::uint32_t u16(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8);
}

std::uint32_t u32(const std::uint8_t* p) {
    return u16(p) | (u16(p + 2) << 16);
}

double converterParaDPI(std::uint32_t resolucao, std::uint8_t unidade) {
    if (resolucao == 0) return 500;
    // 197 pixels per centimetre become 500.38 dots per inch; a resolution in another unit is
    // returned unchanged.
    if (unidade == 2) return resolucao * 2.54;  // pixels per centimetre
    return resolucao;
}

}  // namespace

nucleo::Resultado<Captura> decodificarBIR(std::span<const std::uint8_t> bir) {
    const std::uint64_t total = bir.size();
    if (total < kCabecalhoBIR)
        return nucleo::falha(
            nucleo::erroF("BIR com %d bytes, menor que o cabeçalho (%d)", total, kCabecalhoBIR));

    const std::uint64_t tamanho = u32(bir.data() + 8);
    const std::uint64_t deslocamento = u32(bir.data() + 12);
    if (tamanho == 0 || deslocamento + tamanho > total)
        return nucleo::falha(nucleo::erroF("StandardDataBlock inválido (offset %d, tamanho %d, BIR %d bytes)",
                                           deslocamento, tamanho, total));
    // These 56 bytes cover each fixed offset read below, the highest being 47, and keep the
    // subtraction for espacoPixels from wrapping.
    if (tamanho < kCabecalhoANSI)
        return nucleo::falha(
            nucleo::erroF("StandardDataBlock com %d bytes, menor que header+record ANSI 381", tamanho));

    const std::uint8_t* bloco = bir.data() + deslocamento;
    const std::uint8_t profundidade = bloco[34];
    const std::uint8_t compressao = bloco[35];
    if (profundidade != 8 || compressao != 0)
        return nucleo::falha(nucleo::erroF(
            "imagem não suportada: %d bits por pixel, compressão %d (esperado 8 bits, sem compressão)",
            profundidade, compressao));

    const std::uint64_t largura = u16(bloco + 44);
    const std::uint64_t altura = u16(bloco + 46);
    const std::uint64_t espacoPixels = tamanho - kCabecalhoANSI;
    // A 300x400 image needs 120000 pixel bytes, so a block of at least 120056; bytes left after
    // the pixels are ignored.
    if (largura == 0 || altura == 0 || largura * altura > espacoPixels)
        return nucleo::falha(nucleo::erroF("imagem %dx%d não cabe nos %d bytes de pixels do bloco", largura,
                                           altura, espacoPixels));

    Captura c;
    c.Imagem.largura = static_cast<int>(largura);
    c.Imagem.altura = static_cast<int>(altura);
    const std::uint8_t* pixels = bloco + kCabecalhoANSI;
    c.Imagem.pixels.assign(pixels, pixels + largura * altura);
    c.DPI = converterParaDPI(u16(bloco + 28), bloco[33]);
    return c;
}

}  // namespace agente
