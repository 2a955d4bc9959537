// Linux: the local HTTP connections are stream sockets, TCP on the loopback or a Unix socket in the
// program's data folder. Breaking a connection is a shutdown, which wakes a thread blocked on it; a
// listener waits on its socket and on an eventfd that `fechar` signals. Where logind keeps the list of
// sessions, the Unix socket's access list admits root and the users with a session here, kept up to date;
// without logind every local account may connect. Either way, who is served is decided again per
// connection from the peer's credentials.
#include "plataforma/canal_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "nucleo/formatacao.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/acesso_soquete.hpp"
#include "plataforma/linux/descritor.hpp"
#include "plataforma/linux/sessoes_locais.hpp"

namespace plataforma {
namespace {

nucleo::Erro erroSistema(std::string_view oQue, int codigo) {
    return nucleo::erroF("%s: %s", oQue, std::strerror(codigo));
}

// Root, the server's own account, and accounts with a session open on this computer, at its screen
// or remotely ("active" or "online" for logind); not service accounts nor lingering users.
bool usuarioAtendido(uid_t uid) {
    return uid == 0 || uid == geteuid() || sessaoAberta(uid);
}

class CanalSoquete final : public CanalHTTP {
  public:
    // `verificarPar`: only the users above are served.
    explicit CanalSoquete(Descritor d, bool verificarPar = false)
        : d_(std::move(d)), verificarPar_(verificarPar) {}

    nucleo::Resultado<std::size_t> ler(std::span<char> destino) override {
        for (;;) {
            const ssize_t n = recv(d_.fd(), destino.data(), destino.size(), 0);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return nucleo::falha(erroSistema("ler da conexão local", errno));
        }
    }

    nucleo::Status escrever(std::string_view dados) override {
        while (!dados.empty()) {
            const ssize_t n = send(d_.fd(), dados.data(), dados.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return nucleo::falha(erroSistema("escrever na conexão local", errno));
            dados.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    void derrubar() override { shutdown(d_.fd(), SHUT_RDWR); }

    std::optional<std::string> recusa() override {
        if (!verificarPar_) return std::nullopt;
        ucred par{};
        socklen_t tamanho = sizeof par;
        if (getsockopt(d_.fd(), SOL_SOCKET, SO_PEERCRED, &par, &tamanho) != 0)
            return std::string("um cliente de identidade desconhecida");
        if (usuarioAtendido(par.uid)) return std::nullopt;
        return nucleo::formatar("uid %d (processo %d), sem sessão aberta neste computador", par.uid, par.pid);
    }

  private:
    Descritor d_;
    const bool verificarPar_;
};

class OuvinteSoquete final : public OuvinteHTTP {
  public:
    // With a socket file, the listener is the local channel and checks its peers; `acesso` keeps that
    // file's access list, when logind is there to say who has a session.
    OuvinteSoquete(Descritor soquete, Descritor aviso, std::string endereco,
                   std::optional<std::filesystem::path> arquivo, std::unique_ptr<AcessoPorSessoes> acesso)
        : soquete_(std::move(soquete)),
          aviso_(std::move(aviso)),
          endereco_(std::move(endereco)),
          arquivo_(std::move(arquivo)),
          acesso_(std::move(acesso)) {}

    ~OuvinteSoquete() override { fechar(); }

    nucleo::Resultado<std::unique_ptr<CanalHTTP>> aceitar() override {
        for (;;) {
            pollfd esperas[2] = {{soquete_.fd(), POLLIN, 0}, {aviso_.fd(), POLLIN, 0}};
            if (poll(esperas, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return nucleo::falha(erroSistema("aguardar conexões", errno));
            }
            if (esperas[1].revents != 0) return nucleo::falha(nucleo::Erro("o servidor local foi fechado"));
            const int fd = accept4(soquete_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) return std::make_unique<CanalSoquete>(Descritor(fd), arquivo_.has_value());
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
                return nucleo::falha(erroSistema("aceitar conexão", errno));
        }
    }

    // The socket stops listening and its file goes away, so new clients are refused at once.
    void fechar() override {
        if (fechado_.exchange(true)) return;
        const std::uint64_t um = 1;
        (void)!write(aviso_.fd(), &um, sizeof um);
        shutdown(soquete_.fd(), SHUT_RDWR);
        acesso_.reset();
        if (arquivo_) unlink(arquivo_->c_str());
    }

    std::string endereco() const override { return endereco_; }

  private:
    Descritor soquete_;
    Descritor aviso_;
    std::string endereco_;
    std::optional<std::filesystem::path> arquivo_;  // the Unix socket's file, removed when closed
    std::unique_ptr<AcessoPorSessoes> acesso_;
    std::atomic<bool> fechado_ = false;
};

nucleo::Resultado<Descritor> novoSoquete(int familia) {
    Descritor d(socket(familia, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!d.aberto()) return nucleo::falha(erroSistema("criar soquete", errno));
    return d;
}

nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> escutar(Descritor soquete, std::string endereco,
                                                        std::optional<std::filesystem::path> arquivo,
                                                        std::unique_ptr<AcessoPorSessoes> acesso = nullptr) {
    if (listen(soquete.fd(), SOMAXCONN) != 0)
        return nucleo::falha(erroSistema(nucleo::formatar("escutar em %s", endereco), errno));
    Descritor aviso(eventfd(0, EFD_CLOEXEC));
    if (!aviso.aberto()) return nucleo::falha(erroSistema("criar aviso de fechamento", errno));
    return std::make_unique<OuvinteSoquete>(std::move(soquete), std::move(aviso), std::move(endereco),
                                            std::move(arquivo), std::move(acesso));
}

nucleo::Status conectar(const Descritor& d, const sockaddr* endereco, socklen_t tamanho,
                        std::string_view destino) {
    while (connect(d.fd(), endereco, tamanho) != 0) {
        if (errno != EINTR)
            return nucleo::falha(erroSistema(nucleo::formatar("conectar a %s", destino), errno));
    }
    return {};
}

std::filesystem::path arquivoCanalLocal() {
    return pastaDoConector() / "TavrinoDozadaVestrio.sock";
}

nucleo::Resultado<sockaddr_un> enderecoUnix(const std::filesystem::path& arquivo) {
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    const std::string& texto = arquivo.native();
    if (texto.size() >= sizeof e.sun_path)
        return nucleo::falha(nucleo::erroF("caminho longo demais para o canal local: %s", texto));
    std::memcpy(e.sun_path, texto.c_str(), texto.size() + 1);
    return e;
}

// True when a live process accepts connections on the socket file.
bool emUso(const sockaddr_un& e) {
    auto d = novoSoquete(AF_UNIX);
    return d && connect(d->fd(), reinterpret_cast<const sockaddr*>(&e), sizeof e) == 0;
}

// With logind, the socket admits root and the users with a session here from now on (the folder above
// is writable only by root). Without it (a container), every local account may connect, as the users to
// serve share no group, and the log says so.
nucleo::Resultado<std::unique_ptr<AcessoPorSessoes>> restringirAosUsuariosComSessao(
    const std::filesystem::path& arquivo) {
    auto fonte = abrirSessoesLogind();
    if (fonte) return AcessoPorSessoes::iniciar(arquivo, std::move(*fonte));
    nucleo::logar(
        "o canal local aceita conexões de qualquer conta deste computador e atende só as com sessão "
        "aberta, porque %v",
        fonte.error());
    if (chmod(arquivo.c_str(), 0666) != 0)
        return nucleo::falha(erroSistema(nucleo::formatar("liberar %s", textoCaminho(arquivo)), errno));
    return std::unique_ptr<AcessoPorSessoes>();
}

bool eSoquete(const std::filesystem::path& arquivo) {
    struct stat s {};
    return lstat(arquivo.c_str(), &s) == 0 && S_ISSOCK(s.st_mode);
}

}  // namespace

nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> abrirOuvinteTCPLocal() {
    auto d = novoSoquete(AF_INET);
    if (!d) return nucleo::falha(d.error());
    sockaddr_in e{};
    e.sin_family = AF_INET;
    e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof e;
    if (bind(d->fd(), reinterpret_cast<const sockaddr*>(&e), tamanho) != 0 ||
        getsockname(d->fd(), reinterpret_cast<sockaddr*>(&e), &tamanho) != 0)
        return nucleo::falha(erroSistema("escutar em 127.0.0.1", errno));
    return escutar(std::move(*d), nucleo::formatar("127.0.0.1:%d", ntohs(e.sin_port)), std::nullopt);
}

nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> abrirOuvinteCanalLocal() {
    const std::filesystem::path arquivo = arquivoCanalLocal();
    if (auto r = criarPastas(arquivo.parent_path(), 0755); !r) return nucleo::falha(r.error());
    const auto e = enderecoUnix(arquivo);
    if (!e) return nucleo::falha(e.error());
    auto d = novoSoquete(AF_UNIX);
    if (!d) return nucleo::falha(d.error());
    const auto* bruto = reinterpret_cast<const sockaddr*>(&*e);
    int r = bind(d->fd(), bruto, sizeof *e);
    // A socket file left by a service that died is replaced; one that a live service answers on is not.
    if (r != 0 && errno == EADDRINUSE && eSoquete(arquivo)) {
        if (emUso(*e))
            return nucleo::falha(nucleo::erroF(
                "o canal local %s já está em uso por outro processo (o serviço do conector já está rodando?)",
                textoCaminho(arquivo)));
        unlink(arquivo.c_str());
        r = bind(d->fd(), bruto, sizeof *e);
    }
    if (r != 0)
        return nucleo::falha(erroSistema(nucleo::formatar("escutar em %s", textoCaminho(arquivo)), errno));
    // The socket is not listening yet: whoever it admits, nobody connects before its access is set.
    auto acesso = restringirAosUsuariosComSessao(arquivo);
    if (!acesso) {
        unlink(arquivo.c_str());
        return nucleo::falha(acesso.error());
    }
    return escutar(std::move(*d), textoCaminho(arquivo), arquivo, std::move(*acesso));
}

nucleo::Resultado<std::unique_ptr<CanalHTTP>> discarCanalLocal(const nucleo::Contexto&) {
    const std::filesystem::path arquivo = arquivoCanalLocal();
    const auto e = enderecoUnix(arquivo);
    if (!e) return nucleo::falha(e.error());
    auto d = novoSoquete(AF_UNIX);
    if (!d) return nucleo::falha(d.error());
    if (auto r = conectar(*d, reinterpret_cast<const sockaddr*>(&*e), sizeof *e, textoCaminho(arquivo)); !r)
        return nucleo::falha(r.error());
    return std::make_unique<CanalSoquete>(std::move(*d));
}

nucleo::Resultado<std::unique_ptr<CanalHTTP>> discarTCPLocal(std::uint16_t porta) {
    sockaddr_in e{};
    e.sin_family = AF_INET;
    e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    e.sin_port = htons(porta);
    auto d = novoSoquete(AF_INET);
    if (!d) return nucleo::falha(d.error());
    const std::string destino = nucleo::formatar("127.0.0.1:%d", porta);
    if (auto r = conectar(*d, reinterpret_cast<const sockaddr*>(&e), sizeof e, destino); !r)
        return nucleo::falha(r.error());
    return std::make_unique<CanalSoquete>(std::move(*d));
}

}  // namespace plataforma
