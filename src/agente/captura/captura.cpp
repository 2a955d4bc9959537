/*
 * Runs captures on the readers and returns them as PNG with their resolution and reader. One
 * process-wide mutex orders them: capturarPNG and capturarPNGDoLeitor wait their turn, while
 * capturarParaTeste gives up at once with the busy error. The mutex stays held until the PNG is
 * encoded, because the return expression is evaluated before the lock is released.
 */
#include "agente/captura/captura.hpp"

#include <mutex>

#include "agente/captura/leitores_numerados.hpp"
#include "plataforma/png.hpp"

namespace agente {
namespace {

std::mutex muCaptura;

nucleo::Resultado<PNGCapturado> emPNG(const nucleo::Resultado<plataforma::Amostra>& amostra) {
    if (!amostra) return nucleo::falha(amostra.error());
    auto png = plataforma::codificarPNG(amostra->Imagem);
    if (!png) return nucleo::falha(png.error());
    return PNGCapturado{std::move(*png), amostra->DPI, amostra->Leitor};
}

}  // namespace

const nucleo::Erro& errLeitorOcupado() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const nucleo::Erro e(
        "o leitor está atendendo um pedido do Tavrino agora; tente o teste em instantes");
    return e;
}

nucleo::Resultado<PNGCapturado> capturarPNG(Foco foco, const plataforma::Leitores& leitores) {
    return capturarPNGDoLeitor(nucleo::Contexto::fundo(), foco, "", leitores);
}

nucleo::Resultado<PNGCapturado> capturarPNGDoLeitor(const nucleo::Contexto& ctx, Foco foco,
                                                    const std::string& leitor,
                                                    const plataforma::Leitores& leitores) {
    std::lock_guard<std::mutex> vez(muCaptura);
    // The reader is looked up with the mutex already held, so the result does not date from before
    // the wait.
    return emPNG(capturarDoLeitor(ctx, foco, leitorDaIdentidade(leitor, leitores), leitores));
}

nucleo::Resultado<PNGCapturado> capturarParaTeste(const nucleo::Contexto& ctx, Foco foco,
                                                  const plataforma::Leitores& leitores) {
    std::unique_lock<std::mutex> vez(muCaptura, std::try_to_lock);
    if (!vez.owns_lock()) return nucleo::falha(errLeitorOcupado());
    return capturarPNGCtx(ctx, foco, leitores);
}

nucleo::Resultado<PNGCapturado> capturarPNGCtx(const nucleo::Contexto& ctx, Foco foco,
                                               const plataforma::Leitores& leitores) {
    // Takes no lock itself: capturarParaTeste calls it while holding muCaptura, and one thread
    // must not lock a std::mutex twice.
    return emPNG(leitores.capturar(ctx, foco));
}

}  // namespace agente
