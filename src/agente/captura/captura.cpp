#include "agente/captura/captura.hpp"

#include <mutex>

#include "agente/captura/bir.hpp"
#include "agente/captura/leitores_numerados.hpp"
#include "agente/captura/winbio.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/png.hpp"

namespace agente {
namespace {

std::mutex muCaptura;

nucleo::Resultado<PNGCapturado> emPNG(const nucleo::Resultado<AmostraBruta>& amostra) {
    if (!amostra) return nucleo::falha(amostra.error());
    auto captura = decodificarBIR(amostra->BIR);
    if (!captura)
        return nucleo::falha(
            nucleo::erroF("leitor #%d: imagem não decodificada: %w", amostra->Unidade, captura.error()));
    auto png = plataforma::codificarPNG(captura->Imagem);
    if (!png) return nucleo::falha(png.error());
    return PNGCapturado{std::move(*png), captura->DPI};
}

}  // namespace

const nucleo::Erro& errLeitorOcupado() {
    static const nucleo::Erro e(
        "o leitor está atendendo um pedido do Tavrino agora; tente o teste em instantes");
    return e;
}

nucleo::Resultado<PNGCapturado> capturarPNG(Foco foco, const plataforma::FuncoesWinBio& wbf) {
    return capturarPNGDoLeitor(nucleo::Contexto::fundo(), foco, "", wbf);
}

nucleo::Resultado<PNGCapturado> capturarPNGDoLeitor(const nucleo::Contexto& ctx, Foco foco,
                                                    const std::string& leitor,
                                                    const plataforma::FuncoesWinBio& wbf) {
    std::lock_guard<std::mutex> vez(muCaptura);
    return emPNG(capturarBIRDoLeitor(ctx, foco, unidadeDoLeitor(leitor, wbf), wbf));
}

nucleo::Resultado<PNGCapturado> capturarParaTeste(const nucleo::Contexto& ctx, Foco foco,
                                                  const plataforma::FuncoesWinBio& wbf) {
    std::unique_lock<std::mutex> vez(muCaptura, std::try_to_lock);
    if (!vez.owns_lock()) return nucleo::falha(errLeitorOcupado());
    return capturarPNGCtx(ctx, foco, wbf);
}

nucleo::Resultado<PNGCapturado> capturarPNGCtx(const nucleo::Contexto& ctx, Foco foco,
                                               const plataforma::FuncoesWinBio& wbf) {
    return emPNG(capturarBIR(ctx, foco, wbf));
}

}  // namespace agente
