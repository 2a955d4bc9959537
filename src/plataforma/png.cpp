#include "plataforma/png.hpp"

#include "nucleo/formatacao.hpp"

namespace plataforma {

nucleo::Status conferirDimensoes(const ImagemCinza& imagem) {
    if (imagem.largura > 0 && imagem.altura > 0 &&
        imagem.pixels.size() == size_t(imagem.largura) * size_t(imagem.altura))
        return {};
    return nucleo::falha(nucleo::erroF("codificar PNG: imagem %dx%d com %d bytes de pixels", imagem.largura,
                                       imagem.altura, imagem.pixels.size()));
}

}  // namespace plataforma
