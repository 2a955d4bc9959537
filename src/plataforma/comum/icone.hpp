// Reading a Windows icon file made of uncompressed 32-bit bitmaps (the tray icons): the images it
// holds, the one to show at a given size, and its pixels. Shared by both platforms' tray code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "nucleo/erro.hpp"

namespace plataforma {

struct ImagemIcone {
    int lado = 0;             // width and height in pixels
    std::string_view bitmap;  // BITMAPINFOHEADER, BGRA rows bottom-up, then the 1-bit mask
};

// The images in the file's order. Fails for anything else than square 32-bit uncompressed bitmaps
// that lie wholly inside the file.
nucleo::Resultado<std::vector<ImagemIcone>> lerIcone(std::string_view arquivo);

// The smallest image at least `lado` pixels wide, else the largest; `imagens` is not empty.
const ImagemIcone& imagemParaLado(const std::vector<ImagemIcone>& imagens, int lado);

// The image's pixels as RGBA rows from the top (straight alpha), four bytes a pixel.
std::vector<std::uint8_t> pixelsRGBA(const ImagemIcone& imagem);

}  // namespace plataforma
