// PNG through the Windows Imaging Component, in memory streams.
#include <windows.h>

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>

#include "nucleo/formatacao.hpp"
#include "plataforma/comum/luma.hpp"
#include "plataforma/png.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

using Microsoft::WRL::ComPtr;

// COM for the calling thread while a conversion runs; a thread already in COM keeps its mode.
class ApartamentoCOM {
  public:
    ApartamentoCOM() : iniciado_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ApartamentoCOM() {
        if (iniciado_) CoUninitialize();
    }
    ApartamentoCOM(const ApartamentoCOM&) = delete;
    ApartamentoCOM& operator=(const ApartamentoCOM&) = delete;

  private:
    bool iniciado_;
};

nucleo::Erro erroWIC(const char* etapa, HRESULT hr) {
    return nucleo::erroF("%s: %s (HRESULT 0x%08X)", etapa, textoErroWindows(static_cast<DWORD>(hr)),
                         static_cast<std::uint32_t>(hr));
}

nucleo::Resultado<ComPtr<IWICImagingFactory>> fabrica() {
    ComPtr<IWICImagingFactory> f;
    const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(f.GetAddressOf()));
    if (FAILED(hr)) return nucleo::falha(erroWIC("Windows Imaging Component indisponível", hr));
    return f;
}

// Keeps only the critical chunks (IHDR, PLTE, IDAT, IEND): the encoder may add gamma or resolution.
std::vector<std::uint8_t> semBlocosAuxiliares(const std::vector<std::uint8_t>& png) {
    std::vector<std::uint8_t> saida(png.begin(), png.begin() + 8);
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const size_t tamanho = (size_t{png[pos]} << 24) | (size_t{png[pos + 1]} << 16) |
                               (size_t{png[pos + 2]} << 8) | size_t{png[pos + 3]};
        const size_t fim = pos + 12 + tamanho;
        if (fim > png.size()) break;
        const bool critico = (png[pos + 4] & 0x20) == 0;
        if (critico) saida.insert(saida.end(), png.begin() + pos, png.begin() + fim);
        pos = fim;
    }
    return saida;
}

std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8);
}

// Pixels of `fonte` in `formato`, rows back to back.
nucleo::Resultado<std::vector<std::uint8_t>> copiarPixels(IWICBitmapSource* fonte, UINT largura, UINT altura,
                                                          UINT bytesPorPixel) {
    const UINT passo = largura * bytesPorPixel;
    std::vector<std::uint8_t> px(size_t{passo} * altura);
    const HRESULT hr = fonte->CopyPixels(nullptr, passo, static_cast<UINT>(px.size()), px.data());
    if (FAILED(hr)) return nucleo::falha(erroWIC("png", hr));
    return px;
}

}  // namespace

nucleo::Resultado<ImagemCinza> decodificarPNG(std::span<const std::uint8_t> png) {
    static constexpr std::uint8_t kAssinatura[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), kAssinatura, 8) != 0)
        return nucleo::falha(nucleo::Erro("png: os dados não são uma imagem PNG"));
    if (auto tamanho = conferirTamanhoDeclarado(png); !tamanho) return nucleo::falha(tamanho.error());
    ApartamentoCOM com;
    auto f = fabrica();
    if (!f) return nucleo::falha(f.error());
    ComPtr<IStream> fluxo;
    fluxo.Attach(SHCreateMemStream(png.data(), static_cast<UINT>(png.size())));
    if (!fluxo) return nucleo::falha(nucleo::Erro("png: sem memória"));
    ComPtr<IWICBitmapDecoder> decodificador;
    HRESULT hr = (*f)->CreateDecoderFromStream(fluxo.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                               decodificador.GetAddressOf());
    ComPtr<IWICBitmapFrameDecode> quadro;
    if (SUCCEEDED(hr)) hr = decodificador->GetFrame(0, quadro.GetAddressOf());
    UINT largura = 0, altura = 0;
    WICPixelFormatGUID formato{};
    if (SUCCEEDED(hr)) hr = quadro->GetSize(&largura, &altura);
    if (SUCCEEDED(hr)) hr = quadro->GetPixelFormat(&formato);
    if (FAILED(hr)) return nucleo::falha(erroWIC("png", hr));

    ImagemCinza img{static_cast<int>(largura), static_cast<int>(altura), {}};
    img.pixels.resize(size_t{largura} * altura);
    // 8-bit grey as is; 16-bit formats read directly (channels little-endian in memory) so that no
    // conversion rounds them; everything else through WIC's converter to 8-bit BGRA.
    if (formato == GUID_WICPixelFormat8bppGray) {
        auto px = copiarPixels(quadro.Get(), largura, altura, 1);
        if (!px) return nucleo::falha(px.error());
        img.pixels = std::move(*px);
    } else if (formato == GUID_WICPixelFormat16bppGray) {
        auto px = copiarPixels(quadro.Get(), largura, altura, 2);
        if (!px) return nucleo::falha(px.error());
        for (size_t i = 0; i < img.pixels.size(); ++i)
            img.pixels[i] = static_cast<std::uint8_t>(le16(px->data() + 2 * i) >> 8);
    } else if (formato == GUID_WICPixelFormat48bppRGB || formato == GUID_WICPixelFormat64bppRGBA) {
        const UINT bpp = formato == GUID_WICPixelFormat48bppRGB ? 6 : 8;
        auto px = copiarPixels(quadro.Get(), largura, altura, bpp);
        if (!px) return nucleo::falha(px.error());
        for (size_t i = 0; i < img.pixels.size(); ++i) {
            const std::uint8_t* p = px->data() + bpp * i;
            img.pixels[i] = lumaCinza(le16(p), le16(p + 2), le16(p + 4), bpp == 8 ? le16(p + 6) : 0xFFFF);
        }
    } else {
        ComPtr<IWICFormatConverter> conversor;
        hr = (*f)->CreateFormatConverter(conversor.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = conversor->Initialize(quadro.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeCustom);
        if (FAILED(hr)) return nucleo::falha(erroWIC("png", hr));
        auto px = copiarPixels(conversor.Get(), largura, altura, 4);
        if (!px) return nucleo::falha(px.error());
        for (size_t i = 0; i < img.pixels.size(); ++i) {
            const std::uint8_t* p = px->data() + 4 * i;
            img.pixels[i] = lumaCinza(p[2] * 0x101u, p[1] * 0x101u, p[0] * 0x101u, p[3] * 0x101u);
        }
    }
    return img;
}

nucleo::Resultado<std::vector<std::uint8_t>> codificarPNG(const ImagemCinza& imagem) {
    if (auto dimensoes = conferirDimensoes(imagem); !dimensoes) return nucleo::falha(dimensoes.error());
    ApartamentoCOM com;
    auto f = fabrica();
    if (!f) return nucleo::falha(f.error());
    ComPtr<IStream> fluxo;
    fluxo.Attach(SHCreateMemStream(nullptr, 0));
    if (!fluxo) return nucleo::falha(nucleo::Erro("codificar PNG: sem memória"));

    ComPtr<IWICBitmapEncoder> codificador;
    ComPtr<IWICBitmapFrameEncode> quadro;
    ComPtr<IPropertyBag2> opcoes;
    HRESULT hr = (*f)->CreateEncoder(GUID_ContainerFormatPng, nullptr, codificador.GetAddressOf());
    if (SUCCEEDED(hr)) hr = codificador->Initialize(fluxo.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = codificador->CreateNewFrame(quadro.GetAddressOf(), opcoes.GetAddressOf());
    if (SUCCEEDED(hr)) hr = quadro->Initialize(opcoes.Get());
    if (SUCCEEDED(hr))
        hr = quadro->SetSize(static_cast<UINT>(imagem.largura), static_cast<UINT>(imagem.altura));
    WICPixelFormatGUID formato = GUID_WICPixelFormat8bppGray;
    if (SUCCEEDED(hr)) hr = quadro->SetPixelFormat(&formato);
    if (SUCCEEDED(hr) && formato != GUID_WICPixelFormat8bppGray) hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(hr))
        hr = quadro->WritePixels(static_cast<UINT>(imagem.altura), static_cast<UINT>(imagem.largura),
                                 static_cast<UINT>(imagem.pixels.size()),
                                 const_cast<BYTE*>(imagem.pixels.data()));
    if (SUCCEEDED(hr)) hr = quadro->Commit();
    if (SUCCEEDED(hr)) hr = codificador->Commit();
    STATSTG info{};
    if (SUCCEEDED(hr)) hr = fluxo->Stat(&info, STATFLAG_NONAME);
    std::vector<std::uint8_t> png;
    if (SUCCEEDED(hr)) {
        png.resize(static_cast<size_t>(info.cbSize.QuadPart));
        LARGE_INTEGER inicio{};
        hr = fluxo->Seek(inicio, STREAM_SEEK_SET, nullptr);
    }
    ULONG lidos = 0;
    if (SUCCEEDED(hr)) hr = fluxo->Read(png.data(), static_cast<ULONG>(png.size()), &lidos);
    if (SUCCEEDED(hr) && lidos != png.size()) hr = E_FAIL;
    if (FAILED(hr)) return nucleo::falha(erroWIC("codificar PNG", hr));
    return semBlocosAuxiliares(png);
}

}  // namespace plataforma
