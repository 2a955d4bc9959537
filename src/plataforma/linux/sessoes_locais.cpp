// Linux: sd-login reads logind's files under /run/systemd; its monitor is an inotify descriptor on them.
#include "plataforma/linux/sessoes_locais.hpp"

#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "nucleo/formatacao.hpp"

namespace plataforma {
namespace {

struct SoltarMonitor {
    void operator()(sd_login_monitor* m) const { sd_login_monitor_unref(m); }
};

class SessoesLogind final : public FonteSessoes {
  public:
    explicit SessoesLogind(std::unique_ptr<sd_login_monitor, SoltarMonitor> monitor)
        : monitor_(std::move(monitor)) {}

    // logind may also list users whose sessions are closing or who merely linger, so each one is
    // checked with `sessaoAberta`. With no users the result is an empty list, not an error.
    nucleo::Resultado<std::vector<uid_t>> usuarios() override {
        uid_t* lista = nullptr;
        const int n = sd_get_uids(&lista);
        if (n < 0) return nucleo::falha(nucleo::erroF("ler os usuários do logind: %s", std::strerror(-n)));
        // The library allocates the array and leaves the caller to free it.
        const std::unique_ptr<uid_t, decltype(&std::free)> dono(lista, &std::free);
        std::vector<uid_t> abertos;
        for (int i = 0; i < n; ++i)
            if (sessaoAberta(lista[i])) abertos.push_back(lista[i]);
        // `unique` drops only neighbouring repeats, so the sort must come first: 1001, 1000, 1001
        // becomes 1000, 1001.
        std::ranges::sort(abertos);
        abertos.erase(std::ranges::unique(abertos).begin(), abertos.end());
        return abertos;
    }

    int descritor() const override { return sd_login_monitor_get_fd(monitor_.get()); }
    // Without this the descriptor stays readable and a poll on it returns at once.
    void esvaziar() override { sd_login_monitor_flush(monitor_.get()); }

  private:
    std::unique_ptr<sd_login_monitor, SoltarMonitor> monitor_;
};

}  // namespace

// A failed query counts as no open session, as do states such as "lingering" and "closing".
bool sessaoAberta(uid_t uid) {
    char* estado = nullptr;
    if (sd_uid_get_state(uid, &estado) < 0) return false;
    const std::unique_ptr<char, decltype(&std::free)> dono(estado, &std::free);
    return std::strcmp(estado, "active") == 0 || std::strcmp(estado, "online") == 0;
}

nucleo::Resultado<std::unique_ptr<FonteSessoes>> abrirSessoesLogind() {
    // Zero means another init system and a negative value a failed check; both are refused.
    if (sd_booted() <= 0)
        return nucleo::falha(
            nucleo::Erro("o computador não roda o systemd, e sem o logind não há lista de sessões"));
    sd_login_monitor* bruto = nullptr;
    // The "uid" category limits wake-ups to changes in users' records, leaving out those of seats
    // and machines.
    if (const int r = sd_login_monitor_new("uid", &bruto); r < 0)
        return nucleo::falha(nucleo::erroF("acompanhar as sessões do logind: %s", std::strerror(-r)));
    return std::make_unique<SessoesLogind>(std::unique_ptr<sd_login_monitor, SoltarMonitor>(bruto));
}

}  // namespace plataforma
