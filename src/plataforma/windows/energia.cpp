// Windows: the subscriptions are a list of the process's, which the service control handler calls on a
// wake-up (servico_sistema.cpp). Console roles have no service control handler: their subscriptions are
// kept and never called.
#include "plataforma/energia.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "plataforma/windows/energia_servico.hpp"

namespace plataforma {

namespace {

// The mutex is held through the calls, so that a subscription ends only once no call to it runs.
struct Inscritos {
    std::mutex mu;
    std::uint64_t proximo = 0;
    std::map<std::uint64_t, std::function<void()>> funcoes;
};

Inscritos& inscritos() {
    static Inscritos i;
    return i;
}

}  // namespace

struct AvisoDespertar::Estado {
    std::uint64_t id = 0;

    ~Estado() {
        Inscritos& i = inscritos();
        std::lock_guard<std::mutex> g(i.mu);
        i.funcoes.erase(id);
    }
};

AvisoDespertar::AvisoDespertar(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
AvisoDespertar::AvisoDespertar(AvisoDespertar&&) noexcept = default;
AvisoDespertar& AvisoDespertar::operator=(AvisoDespertar&&) noexcept = default;
AvisoDespertar::~AvisoDespertar() = default;

nucleo::Resultado<AvisoDespertar> avisarAoDespertar(std::function<void()> acordou) {
    auto e = std::make_unique<AvisoDespertar::Estado>();
    Inscritos& i = inscritos();
    std::lock_guard<std::mutex> g(i.mu);
    e->id = ++i.proximo;
    i.funcoes.emplace(e->id, std::move(acordou));
    return AvisoDespertar(std::move(e));
}

void avisarDespertar() {
    Inscritos& i = inscritos();
    std::lock_guard<std::mutex> g(i.mu);
    for (const auto& [id, acordou] : i.funcoes)
        acordou();
}

bool SonoDoComputador::acordou(DWORD controle, DWORD tipo) {
    if (controle != SERVICE_CONTROL_POWEREVENT) return false;
    if (tipo == PBT_APMSUSPEND) dormindo_ = true;
    if (tipo != PBT_APMRESUMEAUTOMATIC && tipo != PBT_APMRESUMESUSPEND) return false;
    return std::exchange(dormindo_, false);
}

}  // namespace plataforma
