// Synthetic fingerprints for tests that need no shared data: an elliptical patch of parallel
// ridges whose phase winds once around each given point, so that every point becomes one minutia
// (a ridge ending on one side of the pattern, a fork on the other).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace motor::teste {

struct Singularidade {
    double x;
    double y;
    int carga;  // +1 or -1: which way the phase winds
};

struct Transformacao {
    double rotacao = 0;  // radians, about the image centre
    double dx = 0;
    double dy = 0;
};

// Grey pixels (0 black ridge, 255 white), row by row.
// The size of the synthetic images the engine's tests draw.
inline constexpr int kLarguraSintetica = 340;
inline constexpr int kAlturaSintetica = 400;

// A 4x4 grid of phase singularities over the synthetic image, cut to the first `quantidade`: one
// minutia each.
std::vector<Singularidade> gradeSingularidades(std::size_t quantidade);

std::vector<std::uint8_t> padraoCristas(int largura, int altura,
                                        const std::vector<Singularidade>& singularidades,
                                        Transformacao t = {});

}  // namespace motor::teste
