// Linux: ownership by root and permission bits take the place of access lists.
#include "plataforma/arquivos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "nucleo/formatacao.hpp"
#include "plataforma/comum/arquivo_temporario.hpp"
#include "plataforma/linux/descritor.hpp"

namespace plataforma {
namespace {

nucleo::Erro erroDoSistema(const char* operacao, const std::filesystem::path& caminho, int codigo) {
    return nucleo::erroF("%s %s: %s", operacao, textoCaminho(caminho), std::strerror(codigo));
}

// Whom a personal file belongs to: the user who asked, when root writes it on that user's behalf
// (a command relaunched through sudo or pkexec, which name the user in the environment they set);
// otherwise whoever writes it.
std::optional<uid_t> donoDeArquivoPessoal() {
    if (geteuid() != 0) return std::nullopt;
    for (const char* nome : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* valor = std::getenv(nome);
        if (valor == nullptr || *valor == '\0' || std::strspn(valor, "0123456789") != std::strlen(valor))
            continue;
        const unsigned long uid = std::strtoul(valor, nullptr, 10);
        if (uid != 0 && uid <= 0x7fffffffUL) return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

// Closes the descriptor and, unless kept, removes the half-written file.
class ArquivoTemporario {
  public:
    ArquivoTemporario(std::filesystem::path caminho, Descritor fd)
        : caminho_(std::move(caminho)), fd_(std::move(fd)) {}
    ~ArquivoTemporario() {
        if (!manter_) unlink(caminho_.c_str());
    }
    int fd() const { return fd_.fd(); }
    nucleo::Status fechar() {
        if (!fd_.fechar()) return nucleo::falha(erroDoSistema("close", caminho_, errno));
        return {};
    }
    void manter() { manter_ = true; }

  private:
    std::filesystem::path caminho_;
    Descritor fd_;
    bool manter_ = false;
};

mode_t modo(Protecao p) {
    return p == Protecao::pastaDados || p == Protecao::pastaPrograma ? 0755 : 0600;
}

}  // namespace

std::optional<std::string> variavelAmbiente(const char* nome) {
    const char* v = std::getenv(nome);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path pastaDadosDoSistema() {
    return "/var/lib";
}

nucleo::Resultado<std::string> lerArquivo(const std::filesystem::path& caminho) {
    const Descritor fd(open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.aberto()) {
        const int e = errno;
        if (e == ENOENT) {
            return nucleo::falha(
                nucleo::Erro::comCarga(erroDoSistema("open", caminho, e).mensagem(), ArquivoInexistente{}));
        }
        return nucleo::falha(erroDoSistema("open", caminho, e));
    }
    std::string conteudo;
    char buf[8192];
    for (;;) {
        const ssize_t n = read(fd.fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nucleo::falha(erroDoSistema("read", caminho, errno));
        if (n == 0) break;
        conteudo.append(buf, static_cast<size_t>(n));
    }
    return conteudo;
}

nucleo::Resultado<Ocupante> ocupanteDe(const std::filesystem::path& caminho) {
    // O_PATH opens the name itself: a device or a pipe is not opened, a link is not followed.
    const Descritor fd(open(caminho.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.aberto()) {
        if (errno == ENOENT || errno == ENOTDIR) return Ocupante::nada;
        return nucleo::falha(erroDoSistema("open", caminho, errno));
    }
    struct stat s {};
    if (fstat(fd.fd(), &s) != 0) return nucleo::falha(erroDoSistema("stat", caminho, errno));
    if (S_ISREG(s.st_mode)) return Ocupante::arquivoComum;
    if (S_ISDIR(s.st_mode)) return Ocupante::pasta;
    if (S_ISLNK(s.st_mode)) return Ocupante::link;
    return Ocupante::outro;
}

nucleo::Resultado<std::string> lerArquivoComum(const std::filesystem::path& caminho, std::uintmax_t limite) {
    struct stat s {};
    const auto recusa = [&] {
        return nucleo::falha(nucleo::Erro::comCarga(textoCaminho(caminho) + " não é um arquivo comum",
                                                    NaoEArquivoComum{.pasta = S_ISDIR(s.st_mode)}));
    };
    // Looked at first without opening it (O_PATH): some devices act on being opened (a watchdog, a tape).
    if (const Descritor nome(open(caminho.c_str(), O_PATH | O_CLOEXEC));
        nome.aberto() && fstat(nome.fd(), &s) == 0 && !S_ISREG(s.st_mode))
        return recusa();
    // O_NONBLOCK: a pipe put there meanwhile, with no writer, opens at once instead of waiting for one; what
    // was opened is checked again.
    const Descritor fd(open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.aberto()) return nucleo::falha(nucleo::Erro(std::strerror(errno)));
    if (fstat(fd.fd(), &s) != 0) return nucleo::falha(nucleo::Erro(std::strerror(errno)));
    if (!S_ISREG(s.st_mode)) return recusa();
    // A regular file: reads wait for the disk as usual.
    if (const int modos = fcntl(fd.fd(), F_GETFL);
        modos < 0 || fcntl(fd.fd(), F_SETFL, modos & ~O_NONBLOCK) != 0)
        return nucleo::falha(nucleo::Erro(std::strerror(errno)));
    std::string conteudo;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd.fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nucleo::falha(nucleo::Erro(std::strerror(errno)));
        if (n == 0) return conteudo;
        conteudo.append(buf, static_cast<size_t>(n));
        if (conteudo.size() > limite)
            return nucleo::falha(nucleo::Erro::comCarga(textoCaminho(caminho) + " passa do tamanho máximo",
                                                        ArquivoGrandeDemais{}));
    }
}

nucleo::Status criarPastas(const std::filesystem::path& pasta, unsigned modo) {
    std::filesystem::path parcial;
    for (const auto& parte : pasta) {
        parcial /= parte;
        if (parcial == parcial.root_path()) continue;
        if (mkdir(parcial.c_str(), static_cast<mode_t>(modo)) != 0 && errno != EEXIST) {
            return nucleo::falha(erroDoSistema("mkdir", parcial, errno));
        }
    }
    return {};
}

nucleo::Status gravarArquivoProtegido(const std::filesystem::path& caminho, std::string_view conteudo,
                                      Protecao protecao) {
    removerTemporariosAbandonados(caminho);
    const std::filesystem::path temporario = caminhoTemporario(caminho);
    // A name planted in the folder (a link to another file, for one) is neither followed nor reused.
    Descritor fd(
        open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo(protecao)));
    if (!fd.aberto()) return nucleo::falha(erroDoSistema("open", temporario, errno));
    ArquivoTemporario arquivo(temporario, std::move(fd));
    // A capture made through sudo is the user's own image: owned by the user, readable by no one else.
    if (const auto dono = donoDeArquivoPessoal(); protecao == Protecao::arquivoPessoal && dono &&
                                                  fchown(arquivo.fd(), *dono, static_cast<gid_t>(-1)) != 0)
        return nucleo::falha(erroDoSistema("chown", temporario, errno));
    for (size_t escrito = 0; escrito < conteudo.size();) {
        const ssize_t n = write(arquivo.fd(), conteudo.data() + escrito, conteudo.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nucleo::falha(erroDoSistema("write", temporario, errno));
        escrito += static_cast<size_t>(n);
    }
    if (fsync(arquivo.fd()) != 0) return nucleo::falha(erroDoSistema("sync", temporario, errno));
    if (auto r = arquivo.fechar(); !r) return r;
    // Checked at the last moment: the rename would take the name from a device or a pipe.
    if (auto r = conferirSubstituivel(caminho); !r) return r;
    if (rename(temporario.c_str(), caminho.c_str()) != 0) {
        return nucleo::falha(erroDoSistema("rename", caminho, errno));
    }
    arquivo.manter();
    // The new name reaches the disk with the folder's own entry.
    if (const Descritor pasta(open(caminho.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        pasta.aberto())
        fsync(pasta.fd());
    return {};
}

nucleo::Status aplicarACL(const std::filesystem::path& caminho, Protecao protecao) {
    // A personal file stays its writer's; the station's files belong to root.
    if (protecao != Protecao::arquivoPessoal && geteuid() == 0 && chown(caminho.c_str(), 0, 0) != 0) {
        return nucleo::falha(erroDoSistema("chown", caminho, errno));
    }
    if (chmod(caminho.c_str(), modo(protecao)) != 0)
        return nucleo::falha(erroDoSistema("chmod", caminho, errno));
    return {};
}

std::optional<std::uintmax_t> tamanhoArquivo(const std::filesystem::path& caminho) {
    struct stat s {};
    if (stat(caminho.c_str(), &s) != 0) return std::nullopt;
    return static_cast<std::uintmax_t>(s.st_size);
}

nucleo::Status renomearSubstituindo(const std::filesystem::path& de, const std::filesystem::path& para) {
    if (rename(de.c_str(), para.c_str()) != 0) return nucleo::falha(erroDoSistema("rename", de, errno));
    return {};
}

namespace {

class AnexavelLinux final : public ArquivoAnexavel {
  public:
    explicit AnexavelLinux(Descritor fd) : fd_(std::move(fd)) {}
    void acrescentar(std::string_view texto) override {
        while (!texto.empty()) {
            const ssize_t n = write(fd_.fd(), texto.data(), texto.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            texto.remove_prefix(static_cast<size_t>(n));
        }
    }

  private:
    Descritor fd_;
};

}  // namespace

nucleo::Resultado<std::unique_ptr<ArquivoAnexavel>> abrirParaAcrescentar(
    const std::filesystem::path& caminho) {
    Descritor fd(open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.aberto()) return nucleo::falha(erroDoSistema("open", caminho, errno));
    return std::make_unique<AnexavelLinux>(std::move(fd));
}

}  // namespace plataforma
