// A fingerprint image for capture tests: a real one from the shared data when it is there, else a
// generated pattern of curved ridges with endings (enough for libfprint's minutiae scan to accept it).
#pragma once

#include <string>

#include "plataforma/png.hpp"

namespace teste {

plataforma::ImagemCinza imagemDeDigital();

// Where the image came from, for test messages.
std::string origemDaImagem();

}  // namespace teste
