#include "plataforma/winbio/registro_bir.hpp"

#include <cstring>

#include "nucleo/formatacao.hpp"
#include "plataforma/winbio/little_endian.hpp"

namespace plataforma {
namespace {

constexpr size_t kDescritores = 32;    // header, standard, vendor and signature blocks: size, offset
constexpr size_t kCabecalhoBIR = 48;   // WINBIO_BIR_HEADER with its padding
constexpr size_t kCabecalhoANSI = 40;  // WINBIO_BDB_ANSI_381_HEADER with its padding
constexpr size_t kRegistroANSI = 16;   // WINBIO_BDB_ANSI_381_RECORD with its padding

// WINBIO_BIR_FIELD_* bits of ValidFields.
constexpr std::uint16_t kCampoTipo = 0x0040;
constexpr std::uint16_t kCampoVersaoCabecalho = 0x0100;
constexpr std::uint16_t kCampoVersaoPatrono = 0x0200;
constexpr std::uint16_t kCampoProposito = 0x0400;
constexpr std::uint8_t kVersaoCabecalho = 0x11;  // WINBIO_CBEFF_HEADER_VERSION, WINBIO_PATRON_HEADER_VERSION
constexpr std::uint8_t kDadosBrutos = 0x20;      // WINBIO_DATA_FLAG_RAW
constexpr std::uint8_t kMascaraDeOpcoes = 0x08;  // WINBIO_DATA_FLAG_OPTION_MASK_PRESENT
constexpr std::uint32_t kTipoDigital = 8;        // WINBIO_TYPE_FINGERPRINT
constexpr std::uint8_t kSemProposito = 0;        // WINBIO_NO_PURPOSE_AVAILABLE
constexpr std::uint8_t kQualidadeNaoInformada = 0xFF;
constexpr std::uint16_t kDonoFormatoINCITS = 0x001B;            // WINBIO_ANSI_381_FORMAT_OWNER
constexpr std::uint16_t kFormatoImagemDigitalANSI381 = 0x0401;  // WINBIO_ANSI_381_FORMAT_TYPE
constexpr std::uint32_t kIdentificadorFIR = 0x46495200;         // "FIR\0"
constexpr std::uint32_t kVersao010 = 0x30313000;                // "010\0"

class Escritor {
  public:
    explicit Escritor(std::vector<std::uint8_t>& b) : b_(b) {}
    void u8(size_t pos, std::uint8_t v) { b_[pos] = v; }
    void u16(size_t pos, std::uint16_t v) {
        u8(pos, static_cast<std::uint8_t>(v));
        u8(pos + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void u32(size_t pos, std::uint32_t v) {
        u16(pos, static_cast<std::uint16_t>(v));
        u16(pos + 2, static_cast<std::uint16_t>(v >> 16));
    }
    void u64(size_t pos, std::uint64_t v) {
        u32(pos, static_cast<std::uint32_t>(v));
        u32(pos + 4, static_cast<std::uint32_t>(v >> 32));
    }

    // A word that the finger image standard writes most significant byte first.
    void u32GrandeFinal(size_t pos, std::uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            u8(pos + i, static_cast<std::uint8_t>(v >> (24 - 8 * i)));
    }

  private:
    std::vector<std::uint8_t>& b_;
};

double converterParaDPI(std::uint32_t resolucao, std::uint8_t unidade) {
    if (resolucao == 0) return 500;
    if (unidade == 2) return resolucao * 2.54;  // pixels per centimetre
    return resolucao;
}

}  // namespace

std::vector<std::uint8_t> montarRegistroBIR(const ImagemCinza& imagem, std::uint16_t ppi) {
    const size_t pixels = imagem.pixels.size();
    const size_t inicioPadrao = kDescritores + kCabecalhoBIR;
    const size_t tamanhoPadrao = kCabecalhoANSI + kRegistroANSI + pixels;
    std::vector<std::uint8_t> b(inicioPadrao + tamanhoPadrao, 0);
    Escritor e(b);

    e.u32(0, kCabecalhoBIR);  // header block
    e.u32(4, kDescritores);
    e.u32(8, static_cast<std::uint32_t>(tamanhoPadrao));  // standard data block
    e.u32(12, static_cast<std::uint32_t>(inicioPadrao));
    // Vendor and signature blocks: absent (size and offset zero).

    // WINBIO_BIR_HEADER of a raw fingerprint capture, as the framework delivers one: the header versions,
    // type and purpose are the fields it marks valid; the data is an ANSI 381 finger image.
    const size_t h = kDescritores;
    e.u16(h + 0, kCampoVersaoCabecalho | kCampoVersaoPatrono | kCampoTipo | kCampoProposito);  // ValidFields
    e.u8(h + 2, kVersaoCabecalho);                 // HeaderVersion
    e.u8(h + 3, kVersaoCabecalho);                 // PatronHeaderVersion
    e.u8(h + 4, kDadosBrutos | kMascaraDeOpcoes);  // DataFlags
    e.u32(h + 8, kTipoDigital);                    // Type
    e.u8(h + 13, kSemProposito);                   // Purpose
    e.u8(h + 14, kQualidadeNaoInformada);          // DataQuality
    e.u16(h + 40, kDonoFormatoINCITS);             // BiometricDataFormat.Owner
    e.u16(h + 42, kFormatoImagemDigitalANSI381);   // BiometricDataFormat.Type

    // WINBIO_BDB_ANSI_381_HEADER: the standard's format identifier and version, byte for byte as the
    // standard gives them; the structure's own fields in the platform's byte order.
    const size_t p = inicioPadrao;
    e.u64(p + 0, tamanhoPadrao);                 // RecordLength
    e.u32GrandeFinal(p + 8, kIdentificadorFIR);  // FormatIdentifier: "FIR\0"
    e.u32GrandeFinal(p + 12, kVersao010);        // VersionNumber: "010\0"
    e.u16(p + 24, ppi);                          // HorizontalScanResolution
    e.u16(p + 26, ppi);                          // VerticalScanResolution
    e.u16(p + 28, ppi);                          // HorizontalImageResolution
    e.u16(p + 30, ppi);                          // VerticalImageResolution
    e.u8(p + 32, 1);                             // ElementCount
    e.u8(p + 33, 1);                             // ScaleUnits: pixels per inch
    e.u8(p + 34, 8);                             // PixelDepth
    e.u8(p + 35, 0);                             // ImageCompressionAlg: uncompressed

    // WINBIO_BDB_ANSI_381_RECORD, then the pixels
    const size_t r = p + kCabecalhoANSI;
    e.u32(r + 0, static_cast<std::uint32_t>(kRegistroANSI + pixels));  // BlockLength
    e.u16(r + 4, static_cast<std::uint16_t>(imagem.largura));          // HorizontalLineLength
    e.u16(r + 6, static_cast<std::uint16_t>(imagem.altura));           // VerticalLineLength
    e.u8(r + 9, 1);                                                    // CountOfViews
    e.u8(r + 10, 1);                                                   // ViewNumber
    e.u8(r + 11, 0xFE);                                                // ImageQuality: not given
    if (pixels != 0) std::memcpy(&b[r + kRegistroANSI], imagem.pixels.data(), pixels);
    return b;
}

nucleo::Resultado<ImagemDoRegistro> decodificarBIR(std::span<const std::uint8_t> bir) {
    // The ANSI header and the finger image record before the pixels, as laid out in memory.
    constexpr std::uint64_t antesDosPixels = kCabecalhoANSI + kRegistroANSI;
    const std::uint64_t total = bir.size();
    if (total < kDescritores)
        return nucleo::falha(nucleo::erroF("BIR com %d bytes, menor que o cabeçalho (%d)", total,
                                           std::uint64_t{kDescritores}));

    const std::uint64_t tamanho = lerU32(bir.data() + 8);
    const std::uint64_t deslocamento = lerU32(bir.data() + 12);
    if (tamanho == 0 || deslocamento + tamanho > total)
        return nucleo::falha(nucleo::erroF("StandardDataBlock inválido (offset %d, tamanho %d, BIR %d bytes)",
                                           deslocamento, tamanho, total));
    if (tamanho < antesDosPixels)
        return nucleo::falha(
            nucleo::erroF("StandardDataBlock com %d bytes, menor que header+record ANSI 381", tamanho));

    const std::uint8_t* bloco = bir.data() + deslocamento;
    const std::uint8_t profundidade = bloco[34];
    const std::uint8_t compressao = bloco[35];
    if (profundidade != 8 || compressao != 0)
        return nucleo::falha(nucleo::erroF(
            "imagem não suportada: %d bits por pixel, compressão %d (esperado 8 bits, sem compressão)",
            profundidade, compressao));

    const std::uint64_t largura = lerU16(bloco + kCabecalhoANSI + 4);
    const std::uint64_t altura = lerU16(bloco + kCabecalhoANSI + 6);
    const std::uint64_t espacoPixels = tamanho - antesDosPixels;
    if (largura == 0 || altura == 0 || largura * altura > espacoPixels)
        return nucleo::falha(nucleo::erroF("imagem %dx%d não cabe nos %d bytes de pixels do bloco", largura,
                                           altura, espacoPixels));

    ImagemDoRegistro r;
    r.Imagem.largura = static_cast<int>(largura);
    r.Imagem.altura = static_cast<int>(altura);
    const std::uint8_t* pixels = bloco + antesDosPixels;
    r.Imagem.pixels.assign(pixels, pixels + largura * altura);
    r.DPI = converterParaDPI(lerU16(bloco + 28), bloco[33]);
    return r;
}

}  // namespace plataforma
