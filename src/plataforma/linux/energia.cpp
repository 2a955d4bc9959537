// Linux: logind announces a sleep with the signal PrepareForSleep(true) on the system bus and the return
// from it with PrepareForSleep(false). Each subscription has a connection of its own to the bus, which only
// its listener thread uses once the match is in place; an eventfd ends that thread.
#include "plataforma/energia.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "nucleo/formatacao.hpp"
#include "plataforma/linux/descritor.hpp"

namespace plataforma {

namespace {

struct FecharBarramento {
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct SoltarInscricao {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};

// The bus's own calls (the match's) wait this long at most: a bus that does not answer delays the
// station's start by no more than that.
constexpr std::uint64_t prazoChamadaUs = 5'000'000;

// Milliseconds until the bus's next deadline, for poll: -1 when it has none.
int esperaAtePrazo(sd_bus* bus) {
    std::uint64_t prazo = 0;
    if (sd_bus_get_timeout(bus, &prazo) < 0 || prazo == UINT64_MAX) return -1;
    timespec agora{};
    clock_gettime(CLOCK_MONOTONIC, &agora);
    const std::uint64_t agoraUs = static_cast<std::uint64_t>(agora.tv_sec) * 1'000'000 +
                                  static_cast<std::uint64_t>(agora.tv_nsec) / 1000;
    if (prazo <= agoraUs) return 0;
    return static_cast<int>(std::min<std::uint64_t>((prazo - agoraUs + 999) / 1000, INT_MAX));
}

nucleo::Erro erroBarramento(const char* operacao, int codigo) {
    return nucleo::erroF("%s: %s", operacao, std::strerror(codigo));
}

}  // namespace

struct AvisoDespertar::Estado {
    std::function<void()> acordou;
    std::unique_ptr<sd_bus, FecharBarramento> bus;
    std::unique_ptr<sd_bus_slot, SoltarInscricao> inscricao;
    Descritor parar{eventfd(0, EFD_CLOEXEC)};
    std::thread escuta;

    ~Estado() {
        if (!escuta.joinable()) return;
        const std::uint64_t um = 1;
        (void)!write(parar.fd(), &um, sizeof um);
        escuta.join();
    }

    static int aoPrepararSono(sd_bus_message* m, void* dados, sd_bus_error*) {
        int dormindo = 0;
        if (sd_bus_message_read(m, "b", &dormindo) >= 0 && !dormindo) static_cast<Estado*>(dados)->acordou();
        return 0;
    }

    // Serves the bus until told to stop. A connection the bus ends (D-Bus restarted) ends it too: the
    // subscription then hears no more wake-ups, as when there was no bus.
    void escutar() {
        sd_bus* b = bus.get();
        for (;;) {
            int r = 0;
            while ((r = sd_bus_process(b, nullptr)) > 0) {
            }
            if (r < 0) return;
            pollfd fds[2] = {{sd_bus_get_fd(b), static_cast<short>(sd_bus_get_events(b)), 0},
                             {parar.fd(), POLLIN, 0}};
            if (poll(fds, 2, esperaAtePrazo(b)) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
        }
    }
};

AvisoDespertar::AvisoDespertar(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
AvisoDespertar::AvisoDespertar(AvisoDespertar&&) noexcept = default;
AvisoDespertar& AvisoDespertar::operator=(AvisoDespertar&&) noexcept = default;
AvisoDespertar::~AvisoDespertar() = default;

nucleo::Resultado<AvisoDespertar> avisarAoDespertar(std::function<void()> acordou) {
    auto e = std::make_unique<AvisoDespertar::Estado>();
    e->acordou = std::move(acordou);
    if (!e->parar.aberto()) return nucleo::falha(erroBarramento("eventfd", errno));
    // DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus instead of the system's socket.
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_system(&bus); r < 0)
        return nucleo::falha(erroBarramento("barramento do sistema (D-Bus)", -r));
    e->bus.reset(bus);
    sd_bus_set_method_call_timeout(bus, prazoChamadaUs);
    sd_bus_slot* inscricao = nullptr;
    if (const int r = sd_bus_match_signal(bus, &inscricao, "org.freedesktop.login1",
                                          "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                          "PrepareForSleep", AvisoDespertar::Estado::aoPrepararSono, e.get());
        r < 0)
        return nucleo::falha(erroBarramento("inscrição no sinal PrepareForSleep do logind", -r));
    e->inscricao.reset(inscricao);
    e->escuta = std::thread([estado = e.get()] { estado->escutar(); });
    return AvisoDespertar(std::move(e));
}

}  // namespace plataforma
