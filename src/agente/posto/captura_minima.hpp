// Captures again until a frame reaches the grade in force, keeping the best frame seen: what a request
// (or the station) that asks for a minimum grade is answered with.
#pragma once

#include <functional>
#include <optional>

#include "agente/captura/captura.hpp"
#include "agente/comparacao/qualidade_captura.hpp"
#include "motor/qualidade.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"

namespace agente {

// A capture with its grade when it was graded before the reply.
struct CapturaComNota {
    PNGCapturado captura;
    std::optional<motor::Qualidade> qualidade{};
};

// The grade the answer must reach, read again after each frame (the request pending may change while
// the user is asked for the finger again); none: the frame is answered as it is.
using MinimoEmVigor = std::function<std::optional<int>()>;
// Told of each frame below the minimum, before the user is asked for the finger again.
using AvisoAbaixoDoMinimo = std::function<void(const motor::Qualidade&, int minimo)>;

// Captures under `ctx` and, while a minimum is in force, grades each frame with `qualidade` and captures
// again until one reaches it. A capture that fails after frames were seen (the context ended: the
// request's time is up) answers with the best of them; a frame that cannot be graded, or no grader, is
// answered as it is.
nucleo::Resultado<CapturaComNota> capturarAteAMinima(const nucleo::Contexto& ctx, const Capturador& capturar,
                                                     const QualidadeCapturas* qualidade,
                                                     const MinimoEmVigor& minimo,
                                                     const AvisoAbaixoDoMinimo& avisar);

}  // namespace agente
