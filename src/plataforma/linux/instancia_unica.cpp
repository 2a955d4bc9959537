// Linux: an exclusive flock on "<name>.lock" in the user's session folder. The lock goes away with the
// descriptor, also when the process dies.
#include "plataforma/instancia_unica.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/linux/descritor.hpp"
#include "plataforma/linux/pasta_da_sessao.hpp"

namespace plataforma {

InstanciaUnica::InstanciaUnica(const std::string& nome) : recurso_(-1), unica_(true) {
    const auto caminho = caminhoNaSessao(nome, ".lock");
    if (!caminho) {
        unica_ = false;
        recusa_ = caminho.error();
        return;
    }
    // O_NOFOLLOW: a link planted under this name is not followed.
    Descritor fd(open(caminho->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.aberto()) return;
    if (flock(fd.fd(), LOCK_EX | LOCK_NB) == 0) {
        recurso_ = fd.soltar();
        return;
    }
    unica_ = errno != EWOULDBLOCK;
}

InstanciaUnica::~InstanciaUnica() {
    if (recurso_ >= 0) close(static_cast<int>(recurso_));
}

}  // namespace plataforma
