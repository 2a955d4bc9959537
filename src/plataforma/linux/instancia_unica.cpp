// Linux: an exclusive flock on "<name>.lock" in XDG_RUNTIME_DIR (per user and login), or on
// "/tmp/<name>-<uid>" without it. The lock goes away with the descriptor, also when the process dies.
#include "plataforma/instancia_unica.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plataforma {
namespace {

std::string caminhoDaTrava(const std::string& nome) {
    const std::string base = nome.substr(nome.find_last_of('\\') + 1);
    if (const char* pasta = std::getenv("XDG_RUNTIME_DIR"); pasta != nullptr && *pasta != '\0')
        return std::string(pasta) + "/" + base + ".lock";
    return "/tmp/" + base + "-" + std::to_string(getuid());
}

}  // namespace

InstanciaUnica::InstanciaUnica(const std::string& nome) : recurso_(-1), unica_(true) {
    // O_NOFOLLOW: in a shared /tmp a link planted under this name is not followed.
    const int fd = open(caminhoDaTrava(nome).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        recurso_ = fd;
        return;
    }
    unica_ = errno != EWOULDBLOCK;
    close(fd);
}

InstanciaUnica::~InstanciaUnica() {
    if (recurso_ >= 0) close(static_cast<int>(recurso_));
}

}  // namespace plataforma
