/*
 * Answers captures from a script by a shared atomic counter, so captures on several threads each
 * take their own turn, and builds failures that carry their kind and hint as a payload.
 */
#include "leitores_falsos.hpp"

namespace teste {

nucleo::Resultado<plataforma::Amostra> LeitoresFalsos::capturar(const nucleo::Contexto& ctx,
                                                                plataforma::Foco) const {
    const auto vez = static_cast<std::size_t>(capturas_++);
    if (r_.capturas.empty()) {
        ctx.esperarCancelamento();
        return nucleo::falha(falhaDoLeitor(plataforma::TipoFalha::cancelada, "leitura cancelada", ""));
    }
    // With two answers, captures 0, 1 and 2 get entries 0, 1 and 1.
    return r_.capturas[std::min(vez, r_.capturas.size() - 1)];
}

nucleo::Erro falhaDoLeitor(plataforma::TipoFalha tipo, const std::string& mensagem, const std::string& dica) {
    return nucleo::Erro::comCarga(dica.empty() ? mensagem : mensagem + ": " + dica,
                                  plataforma::FalhaLeitor{tipo, dica, "teste", 0});
}

}  // namespace teste
