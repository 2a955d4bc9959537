/*
 * Draws synthetic fingerprints as grey pixels, with ridges that follow the cosine of a phase. The
 * phase grows down the image, and each singularity adds its charge times the angle around it,
 * which makes a ridge begin or end there. Lists such as the one from gradeSingularidades go into
 * padraoCristas, which maps each output pixel back into the unturned pattern before computing its
 * grey.
 */
#include "padrao_sintetico.hpp"

#include <algorithm>
#include <cmath>

namespace motor::teste {

namespace {

// Distance in pixels between neighbouring ridges where no singularity bends them.
constexpr double periodo = 9.0;
constexpr double pi = 3.14159265358979323846;

}  // namespace

std::vector<std::uint8_t> padraoCristas(int largura, int altura,
                                        const std::vector<Singularidade>& singularidades, Transformacao t) {
    std::vector<std::uint8_t> cinza(static_cast<std::size_t>(largura) * altura, 255);
    const double cx = largura / 2.0;
    const double cy = altura / 2.0;
    const double c = std::cos(t.rotacao);
    const double s = std::sin(t.rotacao);
    for (int y = 0; y < altura; ++y) {
        for (int x = 0; x < largura; ++x) {
            // Position in the untransformed pattern.
            const double px = x - cx - t.dx;
            const double py = y - cy - t.dy;
            // This undoes the shift and then the rotation about the centre. With no rotation and
            // dx = 12, output column 112 shows pattern column 100.
            const double u = c * px + s * py + cx;
            const double v = -s * px + c * py + cy;
            const double ex = (u - cx) / (0.42 * largura);
            const double ey = (v - cy) / (0.45 * altura);
            // The ellipse is measured in pattern coordinates, so it turns with the ridges; pixels
            // outside it stay white.
            if (ex * ex + ey * ey > 1) continue;
            // One turn around a singularity of charge 1 or -1 changes the phase by 2π, so the
            // cosine stays continuous where atan2 jumps.
            double fase = 2 * pi * v / periodo;
            for (const Singularidade& k : singularidades)
                fase += k.carga * std::atan2(v - k.y, u - k.x);
            // Full ink gives grey 35 and none gives 235.
            const double tinta = 0.5 + 0.5 * std::cos(fase);
            cinza[static_cast<std::size_t>(y) * largura + x] =
                static_cast<std::uint8_t>(std::lround(235 - 200 * tinta));
        }
    }
    return cinza;
}

std::vector<Singularidade> gradeSingularidades(std::size_t quantidade) {
    std::vector<Singularidade> s;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i)
            s.push_back({100.0 + 45 * i, 110.0 + 50 * j, (i + j) % 2 ? 1 : -1});
    }
    // Keeps the first points in row order; quantidade should not exceed 16, as resize would append
    // default elements.
    s.resize(quantidade);
    return s;
}

}  // namespace motor::teste
