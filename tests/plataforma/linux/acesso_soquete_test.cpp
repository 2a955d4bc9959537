// The local channel's socket admits, at connect, its owner, root and the users of the session list: the
// access list written for a list, and kept equal to it as sessions open and end.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "../../apoio/ambiente.hpp"
#include "../../apoio/linux/pedido_como_usuario.hpp"
#include "plataforma/linux/acesso_soquete.hpp"

using namespace plataforma;
using namespace std::chrono_literals;

namespace {

// What an access list holds, entry by entry.
struct ListaDeAcesso {
    bool donoLeEscreve = false;
    bool grupoNada = false;
    bool outrosNada = false;
    std::vector<uid_t> nomeados;  // each with reading and writing, in the order found
    bool nomeadoSemLerEscrever = false;
};

bool lerEEscrever(acl_entry_t entrada) {
    acl_permset_t p = nullptr;
    acl_get_permset(entrada, &p);
    return acl_get_perm(p, ACL_READ) == 1 && acl_get_perm(p, ACL_WRITE) == 1 &&
           acl_get_perm(p, ACL_EXECUTE) == 0;
}

bool semPermissao(acl_entry_t entrada) {
    acl_permset_t p = nullptr;
    acl_get_permset(entrada, &p);
    return acl_get_perm(p, ACL_READ) == 0 && acl_get_perm(p, ACL_WRITE) == 0 &&
           acl_get_perm(p, ACL_EXECUTE) == 0;
}

ListaDeAcesso lerListaDeAcesso(const std::filesystem::path& arquivo) {
    ListaDeAcesso lista;
    acl_t acl = acl_get_file(arquivo.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return lista;
    acl_entry_t entrada = nullptr;
    for (int qual = ACL_FIRST_ENTRY; acl_get_entry(acl, qual, &entrada) == 1; qual = ACL_NEXT_ENTRY) {
        acl_tag_t tipo{};
        acl_get_tag_type(entrada, &tipo);
        if (tipo == ACL_USER_OBJ) lista.donoLeEscreve = lerEEscrever(entrada);
        if (tipo == ACL_GROUP_OBJ) lista.grupoNada = semPermissao(entrada);
        if (tipo == ACL_OTHER) lista.outrosNada = semPermissao(entrada);
        if (tipo == ACL_USER) {
            auto* uid = static_cast<uid_t*>(acl_get_qualifier(entrada));
            lista.nomeados.push_back(*uid);
            acl_free(uid);
            lista.nomeadoSemLerEscrever = lista.nomeadoSemLerEscrever || !lerEEscrever(entrada);
        }
    }
    acl_free(acl);
    return lista;
}

std::vector<uid_t> uidsOrdenados(std::vector<uid_t> v) {
    std::ranges::sort(v);
    return v;
}

// A Unix socket listening in a folder of the test, as the local channel's.
class SoqueteOuvindo {
  public:
    SoqueteOuvindo() {
        std::filesystem::permissions(pasta_.caminho(), std::filesystem::perms(0755));
        sockaddr_un e{};
        e.sun_family = AF_UNIX;
        std::strncpy(e.sun_path, arquivo().c_str(), sizeof e.sun_path - 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&e), sizeof e) == 0 && listen(fd_, 16) == 0;
    }
    ~SoqueteOuvindo() { close(fd_); }
    std::filesystem::path arquivo() const { return pasta_.caminho() / "canal.sock"; }
    bool ok() const { return ok_; }

  private:
    apoio::PastaTemporaria pasta_;
    int fd_ = -1;
    bool ok_ = false;
};

// The list of a test: set by it, told to the keeper through an eventfd.
class SessoesFalsas final : public FonteSessoes {
  public:
    explicit SessoesFalsas(std::shared_ptr<std::vector<uid_t>> usuarios, std::shared_ptr<std::mutex> trava,
                           int aviso)
        : usuarios_(std::move(usuarios)), trava_(std::move(trava)), aviso_(aviso) {}
    nucleo::Resultado<std::vector<uid_t>> usuarios() override {
        const std::lock_guard guarda(*trava_);
        return *usuarios_;
    }
    int descritor() const override { return aviso_; }
    void esvaziar() override {
        std::uint64_t n = 0;
        (void)!read(aviso_, &n, sizeof n);
    }

  private:
    std::shared_ptr<std::vector<uid_t>> usuarios_;
    std::shared_ptr<std::mutex> trava_;
    int aviso_;
};

// Waits until `pronto` holds, for at most 10 s; whether it did.
template <class F>
bool esperarAcesso(F pronto) {
    for (auto fim = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < fim;
         std::this_thread::sleep_for(10ms))
        if (pronto()) return true;
    return pronto();
}

constexpr uid_t kVisitante = 43210;  // an account with no session anywhere

}  // namespace

TEST(AcessoSoquete, ListaTemOsUsuariosDadosUmaVezCadaEONuncaPerdeDonoNemRoot) {
    struct Caso {
        const char* nome;
        std::vector<uid_t> usuarios;
        uid_t dono;
        std::vector<uid_t> nomeados;
    };
    const std::vector<Caso> casos = {
        {"ninguém com sessão", {}, 0, {}},
        {"dois usuários", {1002, 1001}, 0, {1001, 1002}},
        {"repetidos", {1001, 1002, 1001}, 0, {1001, 1002}},
        {"o dono na lista", {0, 1001}, 0, {1001}},
        {"dono que não é root", {1001}, 1500, {0, 1001}},
        {"dono comum na lista", {1500}, 1500, {0}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        SoqueteOuvindo soquete;
        ASSERT_TRUE(soquete.ok());
        ASSERT_EQ(chown(soquete.arquivo().c_str(), caso.dono, 0), 0) << std::strerror(errno);
        ASSERT_TRUE(restringirAcesso(soquete.arquivo(), caso.usuarios).has_value());
        const ListaDeAcesso lista = lerListaDeAcesso(soquete.arquivo());
        EXPECT_TRUE(lista.donoLeEscreve && lista.grupoNada && lista.outrosNada);
        EXPECT_FALSE(lista.nomeadoSemLerEscrever);
        EXPECT_EQ(uidsOrdenados(lista.nomeados), caso.nomeados);
        EXPECT_EQ(lista.nomeados.size(), caso.nomeados.size());
    }
}

TEST(AcessoSoquete, ArquivoQueNaoExisteFalhaDizendoQual) {
    apoio::PastaTemporaria pasta;
    const auto r = restringirAcesso(pasta.caminho() / "sumiu.sock", std::vector<uid_t>{1001});
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().mensagem().find("sumiu.sock"), std::string::npos) << r.error().mensagem();
}

// A visitor is refused at connect (EACCES) until a session of its opens, admitted while it lasts and
// refused again when it ends; root connects throughout.
TEST(AcessoSoquete, AcompanhaAsSessoesAoConectar) {
    if (geteuid() != 0) GTEST_SKIP() << "precisa rodar como root para conectar como outro usuário";
    SoqueteOuvindo soquete;
    ASSERT_TRUE(soquete.ok());
    auto usuarios = std::make_shared<std::vector<uid_t>>(std::vector<uid_t>{1001});
    auto trava = std::make_shared<std::mutex>();
    const int aviso = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const auto mudar = [&](std::vector<uid_t> novos) {
        {
            const std::lock_guard guarda(*trava);
            *usuarios = std::move(novos);
        }
        const std::uint64_t um = 1;
        (void)!write(aviso, &um, sizeof um);
    };
    {
        auto acesso = AcessoPorSessoes::iniciar(soquete.arquivo(),
                                                std::make_unique<SessoesFalsas>(usuarios, trava, aviso));
        ASSERT_TRUE(acesso.has_value()) << acesso.error().mensagem();
        EXPECT_EQ(apoio::erroAoConectarComo(soquete.arquivo(), kVisitante), EACCES);
        EXPECT_EQ(apoio::erroAoConectarComo(soquete.arquivo(), 0), 0);

        mudar({1001, kVisitante});
        EXPECT_TRUE(
            esperarAcesso([&] { return apoio::erroAoConectarComo(soquete.arquivo(), kVisitante) == 0; }));
        EXPECT_EQ(lerListaDeAcesso(soquete.arquivo()).nomeados.size(), 2u);

        mudar({1001});
        EXPECT_TRUE(esperarAcesso(
            [&] { return apoio::erroAoConectarComo(soquete.arquivo(), kVisitante) == EACCES; }));
        EXPECT_EQ(uidsOrdenados(lerListaDeAcesso(soquete.arquivo()).nomeados), std::vector<uid_t>{1001});
        EXPECT_EQ(apoio::erroAoConectarComo(soquete.arquivo(), 0), 0);
    }
    close(aviso);
}
