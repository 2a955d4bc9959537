// PNG with Debian's libraries: libpng reads any PNG; writing builds the few chunks of an 8-bit grey
// image itself and compresses the filtered rows with libdeflate, several times faster than zlib.
#include "plataforma/png.hpp"

#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "nucleo/formatacao.hpp"
#include "plataforma/comum/luma.hpp"

namespace plataforma {
namespace {

// Reads from memory; a read past the end is reported like libpng's own errors.
struct Fonte {
    std::span<const std::uint8_t> dados;
    size_t pos = 0;
    char mensagem[200] = "";
};

void lerDaFonte(png_structp png, png_bytep destino, size_t n) {
    auto* f = static_cast<Fonte*>(png_get_io_ptr(png));
    if (n > f->dados.size() - f->pos) png_error(png, "PNG truncado");
    std::memcpy(destino, f->dados.data() + f->pos, n);
    f->pos += n;
}

void erroLibpng(png_structp png, png_const_charp msg) {
    auto* f = static_cast<Fonte*>(png_get_error_ptr(png));
    std::snprintf(f->mensagem, sizeof f->mensagem, "%s", msg);
    png_longjmp(png, 1);
}

void avisoLibpng(png_structp, png_const_charp) {}

struct Leitura {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Leitura() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Rows as libpng delivers them after the transforms chosen in lerCabecalho.
struct Linhas {
    std::vector<std::uint8_t> bytes;
    std::vector<png_bytep> ponteiros;
};

// Everything that can longjmp runs inside these two functions, whose frames hold no object with a
// destructor: the buffers live in the caller and are only resized before libpng is called again.
bool lerCabecalho(Leitura& l, Fonte& f, bool& cinzaDireto, png_uint_32& largura, png_uint_32& altura) {
    if (setjmp(png_jmpbuf(l.png))) return false;
    png_set_read_fn(l.png, &f, lerDaFonte);
    png_set_user_limits(l.png, 1u << 16, 1u << 16);
    png_read_info(l.png, l.info);
    largura = png_get_image_width(l.png, l.info);
    altura = png_get_image_height(l.png, l.info);
    const int tipo = png_get_color_type(l.png, l.info);
    const bool transparencia = png_get_valid(l.png, l.info, PNG_INFO_tRNS) != 0;
    cinzaDireto = tipo == PNG_COLOR_TYPE_GRAY && !transparencia;
    if (cinzaDireto) {
        // Grey without alpha: 1, 2 and 4 bits scale up to 8, 16 bits keep the high byte.
        png_set_expand_gray_1_2_4_to_8(l.png);
        png_set_strip_16(l.png);
    } else {
        // Everything else as 16-bit RGBA, big-endian, alpha not premultiplied.
        png_set_expand(l.png);
        png_set_gray_to_rgb(l.png);
        png_set_expand_16(l.png);
        png_set_add_alpha(l.png, 0xFFFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(l.png);
    png_read_update_info(l.png, l.info);
    return true;
}

bool lerLinhas(Leitura& l, Linhas& linhas) {
    if (setjmp(png_jmpbuf(l.png))) return false;
    png_read_image(l.png, linhas.ponteiros.data());
    png_read_end(l.png, nullptr);
    return true;
}

std::uint32_t canal(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 8) | p[1];
}

void acrescentarU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int deslocamento = 24; deslocamento >= 0; deslocamento -= 8)
        v.push_back(static_cast<std::uint8_t>(x >> deslocamento));
}

void acrescentarBloco(std::vector<std::uint8_t>& png, const char tipo[4],
                      std::span<const std::uint8_t> dados) {
    acrescentarU32(png, static_cast<std::uint32_t>(dados.size()));
    const size_t inicio = png.size();
    png.insert(png.end(), tipo, tipo + 4);
    png.insert(png.end(), dados.begin(), dados.end());
    acrescentarU32(png,
                   static_cast<std::uint32_t>(libdeflate_crc32(0, png.data() + inicio, png.size() - inicio)));
}

// The PNG Paeth predictor: of left, above and upper-left, the one closest to left + above - upper-left.
std::uint8_t paeth(int esquerda, int acima, int diagonal) {
    const int p = esquerda + acima - diagonal;
    const int de = std::abs(p - esquerda), da = std::abs(p - acima), dd = std::abs(p - diagonal);
    if (de <= da && de <= dd) return static_cast<std::uint8_t>(esquerda);
    return static_cast<std::uint8_t>(da <= dd ? acima : diagonal);
}

// Paeth-filtered rows at libdeflate's fastest level: measured on fingerprint captures, within a few per
// cent of zlib's default size in about a quarter of its time (Up filtering at level 6 came out 8-12 %
// larger and no faster).
constexpr int kNivelCompressao = 1;

// One compressor per thread, kept between images: setting one up costs about as much as a small image.
libdeflate_compressor* compressorDaThread() {
    thread_local const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
        libdeflate_alloc_compressor(kNivelCompressao), libdeflate_free_compressor);
    return c.get();
}

}  // namespace

nucleo::Resultado<ImagemCinza> decodificarPNG(std::span<const std::uint8_t> png) {
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0)
        return nucleo::falha(nucleo::Erro("png: os dados não são uma imagem PNG"));
    if (auto tamanho = conferirTamanhoDeclarado(png); !tamanho) return nucleo::falha(tamanho.error());
    Fonte fonte{png};
    Leitura l;
    l.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &fonte, erroLibpng, avisoLibpng);
    if (l.png != nullptr) l.info = png_create_info_struct(l.png);
    if (l.info == nullptr) return nucleo::falha(nucleo::Erro("png: sem memória"));

    bool cinzaDireto = false;
    png_uint_32 largura = 0, altura = 0;
    Linhas linhas;
    bool ok = lerCabecalho(l, fonte, cinzaDireto, largura, altura);
    if (ok) {
        const size_t passo = png_get_rowbytes(l.png, l.info);
        linhas.bytes.resize(passo * altura);
        for (png_uint_32 y = 0; y < altura; ++y)
            linhas.ponteiros.push_back(linhas.bytes.data() + y * passo);
        ok = lerLinhas(l, linhas);
    }
    if (!ok) return nucleo::falha(nucleo::erroF("png: %s", std::string(fonte.mensagem)));

    ImagemCinza img{static_cast<int>(largura), static_cast<int>(altura), {}};
    if (cinzaDireto) {
        img.pixels = std::move(linhas.bytes);
        return img;
    }
    img.pixels.resize(size_t{largura} * altura);
    const std::uint8_t* p = linhas.bytes.data();
    for (std::uint8_t& cinza : img.pixels) {
        cinza = lumaCinza(canal(p), canal(p + 2), canal(p + 4), canal(p + 6));
        p += 8;
    }
    return img;
}

nucleo::Resultado<std::vector<std::uint8_t>> codificarPNG(const ImagemCinza& imagem) {
    if (auto dimensoes = conferirDimensoes(imagem); !dimensoes) return nucleo::falha(dimensoes.error());
    const size_t largura = size_t(imagem.largura);
    const size_t altura = size_t(imagem.altura);

    // Filter Paeth on every row (the row above the first is zeros).
    std::vector<std::uint8_t> filtradas((largura + 1) * altura);
    const std::vector<std::uint8_t> zeros(largura, 0);
    for (size_t y = 0; y < altura; ++y) {
        const std::uint8_t* linha = imagem.pixels.data() + y * largura;
        const std::uint8_t* acima = y == 0 ? zeros.data() : linha - largura;
        std::uint8_t* destino = filtradas.data() + y * (largura + 1);
        destino[0] = 4;
        destino[1] = static_cast<std::uint8_t>(linha[0] - acima[0]);
        for (size_t x = 1; x < largura; ++x)
            destino[1 + x] =
                static_cast<std::uint8_t>(linha[x] - paeth(linha[x - 1], acima[x], acima[x - 1]));
    }

    libdeflate_compressor* compressor = compressorDaThread();
    if (compressor == nullptr) return nucleo::falha(nucleo::Erro("codificar PNG: sem memória"));
    std::vector<std::uint8_t> comprimido(libdeflate_zlib_compress_bound(compressor, filtradas.size()));
    const size_t tamanho = libdeflate_zlib_compress(compressor, filtradas.data(), filtradas.size(),
                                                    comprimido.data(), comprimido.size());
    if (tamanho == 0) return nucleo::falha(nucleo::Erro("codificar PNG: falha na compressão"));
    comprimido.resize(tamanho);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(png.size() + 3 * 12 + 13 + tamanho);
    std::vector<std::uint8_t> ihdr;
    acrescentarU32(ihdr, static_cast<std::uint32_t>(largura));
    acrescentarU32(ihdr, static_cast<std::uint32_t>(altura));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // depth 8, grey, deflate, adaptive filters, no interlace
    acrescentarBloco(png, "IHDR", ihdr);
    acrescentarBloco(png, "IDAT", comprimido);
    acrescentarBloco(png, "IEND", {});
    return png;
}

}  // namespace plataforma
