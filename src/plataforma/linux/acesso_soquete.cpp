// Linux: the access list is written whole with libacl each time (owner, named users, mask, group,
// others), so it never keeps a user of an earlier list.
#include "plataforma/linux/acesso_soquete.hpp"

#include <poll.h>
#include <sys/acl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "nucleo/formatacao.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"

namespace plataforma {
namespace {

struct SoltarAcl {
    void operator()(acl_t a) const { acl_free(a); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, SoltarAcl>;

// One entry of `tipo` (for `uid` when it names a user) with read and write, or with nothing.
bool acrescentar(Acl& acl, acl_tag_t tipo, bool leEscreve, const uid_t* uid = nullptr) {
    acl_entry_t entrada = nullptr;
    acl_permset_t permissoes = nullptr;
    acl_t lista = acl.release();  // acl_create_entry may move the list to make room
    const int criada = acl_create_entry(&lista, &entrada);
    acl.reset(lista);
    if (criada != 0 || acl_set_tag_type(entrada, tipo) != 0 ||
        (uid != nullptr && acl_set_qualifier(entrada, uid) != 0) ||
        acl_get_permset(entrada, &permissoes) != 0 || acl_clear_perms(permissoes) != 0)
        return false;
    if (leEscreve && (acl_add_perm(permissoes, ACL_READ) != 0 || acl_add_perm(permissoes, ACL_WRITE) != 0))
        return false;
    return acl_set_permset(entrada, permissoes) == 0;
}

}  // namespace

nucleo::Status restringirAcesso(const std::filesystem::path& arquivo, std::span<const uid_t> usuarios) {
    const auto falhou = [&arquivo](int codigo) {
        return nucleo::falha(
            nucleo::erroF("restringir o acesso a %s: %s", textoCaminho(arquivo), std::strerror(codigo)));
    };
    struct stat s {};
    if (lstat(arquivo.c_str(), &s) != 0) return falhou(errno);
    // The owner has its own entry; root is named when it does not own the file.
    std::vector<uid_t> nomeados(usuarios.begin(), usuarios.end());
    if (s.st_uid != 0) nomeados.push_back(0);
    std::erase(nomeados, s.st_uid);
    std::ranges::sort(nomeados);
    nomeados.erase(std::ranges::unique(nomeados).begin(), nomeados.end());

    Acl acl(acl_init(static_cast<int>(nomeados.size()) + 4));
    if (!acl) return falhou(errno);
    bool certo = acrescentar(acl, ACL_USER_OBJ, true) && acrescentar(acl, ACL_GROUP_OBJ, false) &&
                 acrescentar(acl, ACL_OTHER, false);
    for (const uid_t& uid : nomeados)
        certo = certo && acrescentar(acl, ACL_USER, true, &uid);
    // The mask bounds the named users: reading and writing, as they were given.
    if (certo && !nomeados.empty()) certo = acrescentar(acl, ACL_MASK, true);
    if (!certo || acl_valid(acl.get()) != 0) return falhou(errno);
    if (acl_set_file(arquivo.c_str(), ACL_TYPE_ACCESS, acl.get()) != 0) return falhou(errno);
    return {};
}

nucleo::Resultado<std::unique_ptr<AcessoPorSessoes>> AcessoPorSessoes::iniciar(
    std::filesystem::path arquivo, std::unique_ptr<FonteSessoes> fonte) {
    auto usuarios = fonte->usuarios();
    if (!usuarios) return nucleo::falha(usuarios.error());
    if (auto r = restringirAcesso(arquivo, *usuarios); !r) return nucleo::falha(r.error());
    Descritor parar(eventfd(0, EFD_CLOEXEC));
    if (!parar.aberto())
        return nucleo::falha(nucleo::erroF("criar aviso de parada: %s", std::strerror(errno)));
    return std::unique_ptr<AcessoPorSessoes>(
        new AcessoPorSessoes(std::move(arquivo), std::move(fonte), std::move(*usuarios), std::move(parar)));
}

AcessoPorSessoes::AcessoPorSessoes(std::filesystem::path arquivo, std::unique_ptr<FonteSessoes> fonte,
                                   std::vector<uid_t> atuais, Descritor parar)
    : arquivo_(std::move(arquivo)),
      fonte_(std::move(fonte)),
      atuais_(std::move(atuais)),
      parar_(std::move(parar)),
      linha_([this] { acompanhar(); }) {}

AcessoPorSessoes::~AcessoPorSessoes() {
    const std::uint64_t um = 1;
    (void)!write(parar_.fd(), &um, sizeof um);
    linha_.join();
}

void AcessoPorSessoes::acompanhar() {
    for (;;) {
        pollfd esperas[2] = {{fonte_->descritor(), POLLIN, 0}, {parar_.fd(), POLLIN, 0}};
        if (poll(esperas, 2, -1) < 0) {
            if (errno == EINTR) continue;
            nucleo::logar("o acesso ao canal local deixou de acompanhar as sessões: %s",
                          std::strerror(errno));
            return;
        }
        if (esperas[1].revents != 0) return;
        fonte_->esvaziar();
        auto usuarios = fonte_->usuarios();
        if (!usuarios) {
            nucleo::logar("o acesso ao canal local não foi atualizado: %v", usuarios.error());
            continue;
        }
        if (*usuarios == atuais_) continue;
        if (auto r = restringirAcesso(arquivo_, *usuarios); !r) {
            nucleo::logar("o acesso ao canal local não foi atualizado: %v", r.error());
            continue;
        }
        atuais_ = std::move(*usuarios);
    }
}

}  // namespace plataforma
