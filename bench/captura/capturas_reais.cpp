#include "capturas_reais.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plataforma/png.hpp"
#include "plataforma/winbio/registro_bir.hpp"

namespace bench {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The centre of `img`, `largura` x `altura` (or the whole image where it is smaller).
plataforma::ImagemCinza recorte(const plataforma::ImagemCinza& img, int largura, int altura) {
    largura = std::min(largura, img.largura);
    altura = std::min(altura, img.altura);
    const int x0 = (img.largura - largura) / 2, y0 = (img.altura - altura) / 2;
    plataforma::ImagemCinza r{largura, altura, {}};
    for (int y = 0; y < altura; ++y) {
        const auto* linha = img.pixels.data() + size_t(y0 + y) * size_t(img.largura) + size_t(x0);
        r.pixels.insert(r.pixels.end(), linha, linha + largura);
    }
    return r;
}

}  // namespace

std::string pastaDasDigitais() {
    const char* env = std::getenv("VESTRIO_DADOS_COMPARTILHADOS");
    return (fs::path(env != nullptr ? env : VESTRIO_DADOS_COMPARTILHADOS) / "digitais").string();
}

std::vector<CapturaReal> capturasReais() {
    std::vector<CapturaReal> r;
    std::error_code ec;
    std::vector<fs::path> conjuntos;
    for (const auto& d : fs::directory_iterator(pastaDasDigitais(), ec))
        if (d.is_directory()) conjuntos.push_back(d.path());
    std::sort(conjuntos.begin(), conjuntos.end());

    const plataforma::ImagemCinza* maior = nullptr;
    std::vector<plataforma::ImagemCinza> imagens;
    imagens.reserve(conjuntos.size());
    for (const auto& c : conjuntos) {
        std::vector<fs::path> pngs;
        for (const auto& a : fs::directory_iterator(c, ec))
            if (a.path().extension() == ".png") pngs.push_back(a.path());
        if (pngs.empty()) continue;
        std::sort(pngs.begin(), pngs.end());
        auto img = plataforma::decodificarPNG(ler(pngs.front()));
        if (!img) continue;
        imagens.push_back(std::move(*img));
        const auto& i = imagens.back();
        r.push_back({c.filename().string() + "/" + pngs.front().filename().string() + " " +
                         std::to_string(i.largura) + "x" + std::to_string(i.altura),
                     plataforma::montarRegistroBIR(i, 500)});
        if (maior == nullptr || i.pixels.size() > maior->pixels.size()) maior = &i;
    }
    if (maior != nullptr) {
        const auto corte = recorte(*maior, 388, 374);
        r.push_back({"recorte " + std::to_string(corte.largura) + "x" + std::to_string(corte.altura),
                     plataforma::montarRegistroBIR(corte, 500)});
    }
    return r;
}

}  // namespace bench
