// Extraction of the feature template (image size at 500 dpi and minutiae) from a fingerprint image.
#pragma once

#include <vector>

#include "motor/imagem.hpp"
#include "motor/minucias.hpp"
#include "motor/transparencia.hpp"
#include "nucleo/erro.hpp"

namespace motor {

class ReservaTrabalho;
class Trabalhadores;

struct ModeloDigital {
    int largura = 0;
    int altura = 0;
    std::vector<MinuciaInterna> minucias;
};

// Fails only when the sink refuses data it accepted. The work matrices take their memory from
// `reserva` and give it back there, for the next image.
nucleo::Resultado<ModeloDigital> extrairModelo(const ImagemDigital& imagem, Transparencia& transparencia,
                                               Trabalhadores& trabalhadores, ReservaTrabalho& reserva);

}  // namespace motor
