// How usable a capture is, graded from what extraction computes on its way: the share of the image that
// holds the finger, how steadily the ridge flow runs from block to block, and the minutiae found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "motor/transparencia.hpp"

namespace motor {

struct Qualidade {
    int Nota = 0;          // 0 to 100, higher meaning the capture matches its own finger better
    int Minucias = 0;      // minutiae of the template
    double Area = 0;       // share of the image's blocks that hold the finger, 0 to 1
    double Coerencia = 0;  // mean agreement of the flow of neighbouring finger blocks, 0 to 1
};

// Grades from the two figures and the count.
int notaQualidade(double area, double coerencia, int minucias);

// The word for a grade: "boa", "regular" or "ruim".
std::string_view palavraQualidade(int nota);

// A sink that keeps, of what extraction hands out, the foreground block mask and the block orientation,
// and grades the capture from them.
class ColetorQualidade final : public Transparencia {
  public:
    bool Accepts(std::string_view chave) const override;
    nucleo::Status Accept(std::string_view chave, std::string_view mime,
                          std::span<const std::byte> dados) override;

    // The grade once extraction has run, with the template's minutiae count.
    Qualidade qualidade(int minucias) const;

    // Block grids as extraction handed them out, kept on the heap: the extraction's work reserve is gone
    // by the time they are read.
    template <class T>
    struct Grade {
        int colunas = 0;
        int linhas = 0;
        std::vector<T> celulas;  // row by row
        T operator()(int i, int j) const { return celulas[static_cast<std::size_t>(j) * colunas + i]; }
    };

  private:
    Grade<std::uint8_t> mascara_;
    Grade<double> orientacao_;
};

}  // namespace motor
