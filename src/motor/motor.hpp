// The fingerprint engine's public face: minutiae extraction from grey images and comparison of
// minutiae templates, on the SourceAFIS algorithm's scale.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "motor/configuracao.hpp"
#include "motor/qualidade.hpp"
#include "motor/template_busca.hpp"
#include "nucleo/erro.hpp"

namespace motor {

struct Minucia {
    std::int64_t X = 0;     // column, in pixels of the image rescaled to 500 dpi
    std::int64_t Y = 0;     // row
    double Direcao = 0;     // radians in [0, 2π), pointing from the minutia into its ridge
    std::uint8_t Tipo = 0;  // 0 ridge ending, 1 bifurcation

    friend bool operator==(const Minucia&, const Minucia&) = default;
};

// A template: the image size at 500 dpi and its minutiae in the extractor's order.
struct Modelo {
    int Largura = 0;
    int Altura = 0;
    std::vector<Minucia> Minucias;
};

// Fewer minutiae than this make a capture too poor to use.
inline constexpr int minimoMinucias = 12;

// "captura_ruim": the image yields too few minutiae. Extraction wraps it with the count.
const nucleo::Erro& errCapturaRuim();
// Whether a template of `minucias` is fit to match: below minimoMinucias, errCapturaRuim wrapped with the
// count ("captura_ruim: N minúcias").
nucleo::Status minuciasSuficientes(int minucias);

// The template of 8-bit grey pixels captured at `dpi`.
nucleo::Resultado<Modelo> extrairCinza(int largura, int altura, std::span<const std::uint8_t> cinza,
                                       double dpi);

// A template with the grade of the capture it came from.
struct CapturaAvaliada {
    Modelo modelo;
    Qualidade qualidade;
};

// The template of 8-bit grey pixels and the capture's grade, from the same single extraction as
// extrairCinza; a capture with too few minutiae is graded too (its template is then unfit to match).
nucleo::Resultado<CapturaAvaliada> avaliarCinza(int largura, int altura, std::span<const std::uint8_t> cinza,
                                                double dpi);

// The matcher's search template of a template.
TemplateBusca paraSearchTemplate(const Modelo& modelo);

// How similar the candidate is to the probe, on the raw scale of the 27.24 threshold: 0 or more,
// higher meaning more similar; not symmetric in general.
nucleo::Resultado<double> Comparar(const Modelo& sonda, const Modelo& candidata);

}  // namespace motor
