#include "agente/captura/contagem_regressiva.hpp"

#include <algorithm>
#include <string>

#include "nucleo/formatacao.hpp"

namespace agente {
namespace {

using Relogio = nucleo::Contexto::Relogio;

// Characters on screen: UTF-8 bytes that start a character ("…" is three bytes, one character).
std::size_t caracteres(const std::string& s) {
    return static_cast<std::size_t>(
        std::ranges::count_if(s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

ContagemRegressiva::ContagemRegressiva(std::ostream& saida, const nucleo::Contexto& espera) : saida_(saida) {
    auto [ctx, parar] = nucleo::Contexto::comCancelamento(espera);
    parar_ = std::move(parar);
    if (const auto prazo = espera.prazo())
        linha_ = std::thread([this, ctx = ctx, prazo = *prazo] { contar(ctx, prazo); });
}

ContagemRegressiva::~ContagemRegressiva() {
    parar_();
    if (linha_.joinable()) linha_.join();
    if (largura_ > 0) saida_ << '\r' << std::string(largura_, ' ') << '\r' << std::flush;
}

// Each number shows from the moment it becomes the whole seconds left (rounded up) until it drops by
// one; the last one stays until the deadline ends the wait.
void ContagemRegressiva::contar(nucleo::Contexto ctx, Relogio::time_point prazo) {
    for (;;) {
        const long long segundos = std::chrono::ceil<std::chrono::seconds>(prazo - Relogio::now()).count();
        if (segundos <= 0 || ctx.cancelado()) return;
        escrever(segundos);
        if (segundos == 1) return;
        const auto proximo = prazo - std::chrono::seconds(segundos - 1);
        if (!ctx.esperar(proximo - Relogio::now())) return;
    }
}

void ContagemRegressiva::escrever(long long segundos) {
    const std::string linha = nucleo::formatar("aguardando o dedo… %d s", segundos);
    const std::size_t largura = caracteres(linha);
    // A shorter line (9 s after 10 s) covers what is left of the longer one with blanks.
    saida_ << '\r' << linha << std::string(largura_ > largura ? largura_ - largura : 0, ' ') << std::flush;
    if (largura > largura_) largura_ = largura;
}

}  // namespace agente
