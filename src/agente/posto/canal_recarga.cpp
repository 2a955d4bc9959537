#include "agente/posto/canal_recarga.hpp"

namespace agente {

void CanalRecarga::oferecer() {
    {
        std::lock_guard<std::mutex> g(mu_);
        sinal_ = true;
    }
    cv_.notify_all();
}

bool CanalRecarga::receber(const nucleo::Contexto& ctx) {
    // Subscribed before the lock is taken: the callback runs at once when `ctx` has already ended.
    const nucleo::Inscricao fim = ctx.aoCancelar([this] {
        std::lock_guard<std::mutex> g(mu_);
        cv_.notify_all();
    });
    std::unique_lock<std::mutex> g(mu_);
    cv_.wait(g, [&] { return sinal_ || ctx.cancelado(); });
    if (ultimo_) cv_.wait_until(g, *ultimo_ + intervalo_, [&] { return ctx.cancelado(); });
    // An ended context wins, and a waiting signal then stays in the slot: a stopping service starts nothing.
    if (ctx.cancelado()) return false;
    sinal_ = false;
    ultimo_ = nucleo::Contexto::Relogio::now();
    return true;
}

}  // namespace agente
