/*
 * Repeats capture and grading until the best frame so far reaches the minimum, which is read
 * afresh after each capture.
 */
#include "agente/posto/captura_minima.hpp"

namespace agente {

nucleo::Resultado<CapturaComNota> capturarAteAMinima(const nucleo::Contexto& ctx, const Capturador& capturar,
                                                     const QualidadeCapturas* qualidade,
                                                     const MinimoEmVigor& minimo,
                                                     const AvisoAbaixoDoMinimo& avisar) {
    std::optional<CapturaComNota> melhor;
    for (;;) {
        auto captura = capturar(ctx);
        if (!captura) {
            if (melhor) return std::move(*melhor);
            return nucleo::falha(captura.error());
        }
        const std::optional<int> exigida = minimo();
        // With the minimum lifted midway, this newest frame is the answer, even when an earlier
        // one graded higher.
        if (!exigida || qualidade == nullptr) return CapturaComNota{std::move(*captura)};
        const auto nota = qualidade->medir(*captura);
        if (!nota) return CapturaComNota{std::move(*captura)};  // graded again, and logged, after the reply
        if (!melhor || nota->Nota > melhor->qualidade->Nota)
            melhor = CapturaComNota{std::move(*captura), *nota};
        // Tests the best frame, not the newest: after grades 55 and 40, a minimum lowered to 50 is
        // met by the 55.
        if (melhor->qualidade->Nota >= *exigida) return std::move(*melhor);
        avisar(*nota, *exigida);
    }
}

}  // namespace agente
