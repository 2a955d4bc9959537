// Test support: a stand-in for logind's sessions, preloaded (LD_PRELOAD) into the real executable in
// place of the sd-login calls it makes. The computer is said to run systemd, and the users with a session
// open are the uids listed, one a line, in the file that VESTRIO_TESTE_SESSOES names; the monitor wakes up
// when that file is written anew (renamed into place) or removed.
#include <sys/inotify.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::filesystem::path arquivoSessoes() {
    const char* caminho = std::getenv("VESTRIO_TESTE_SESSOES");
    return caminho == nullptr ? std::filesystem::path() : std::filesystem::path(caminho);
}

std::vector<uid_t> listados() {
    std::vector<uid_t> uids;
    std::ifstream arquivo(arquivoSessoes());
    for (unsigned long uid = 0; arquivo >> uid;)
        uids.push_back(static_cast<uid_t>(uid));
    return uids;
}

// The monitor is its inotify descriptor plus one, so that descriptor 0 is not a null monitor.
int descritorDe(sd_login_monitor* m) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(m)) - 1;
}

}  // namespace

extern "C" {

int sd_booted(void) {
    return 1;
}

int sd_get_uids(uid_t** usuarios) {
    const std::vector<uid_t> uids = listados();
    if (usuarios != nullptr) {
        *usuarios = static_cast<uid_t*>(std::malloc(sizeof(uid_t) * (uids.size() + 1)));
        if (*usuarios == nullptr) return -ENOMEM;
        std::copy(uids.begin(), uids.end(), *usuarios);
    }
    return static_cast<int>(uids.size());
}

int sd_uid_get_state(uid_t uid, char** estado) {
    bool aberta = false;
    for (const uid_t u : listados())
        aberta = aberta || u == uid;
    *estado = strdup(aberta ? "active" : "offline");
    return *estado == nullptr ? -ENOMEM : 0;
}

int sd_login_monitor_new(const char*, sd_login_monitor** m) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return -errno;
    if (inotify_add_watch(fd, arquivoSessoes().parent_path().c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) < 0) {
        const int codigo = errno;
        close(fd);
        return -codigo;
    }
    *m = reinterpret_cast<sd_login_monitor*>(static_cast<std::intptr_t>(fd) + 1);
    return 0;
}

sd_login_monitor* sd_login_monitor_unref(sd_login_monitor* m) {
    if (m != nullptr) close(descritorDe(m));
    return nullptr;
}

int sd_login_monitor_flush(sd_login_monitor* m) {
    char eventos[4096];
    while (read(descritorDe(m), eventos, sizeof eventos) > 0) {
    }
    return 0;
}

int sd_login_monitor_get_fd(sd_login_monitor* m) {
    return descritorDe(m);
}

}  // extern "C"
