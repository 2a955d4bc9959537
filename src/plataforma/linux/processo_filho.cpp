/*
 * Starts a child process joined to this one by a socket pair, then waits for it or kills it and
 * tells how it ended. iniciar returns the process together with our end of the socket. fim_ stays
 * empty until waitpid has collected the child; after that the pid may belong to another process,
 * so the methods answer from fim_ and do not touch the pid again.
 */
#include "plataforma/linux/processo_filho.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
// glibc 2.36 declares the pidfd calls without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstring>

#include "nucleo/formatacao.hpp"

extern char** environ;

namespace plataforma {
namespace {

// How long the destructor lets the child end by itself before killing it.
constexpr std::chrono::milliseconds kFolgaAoFechar{1000};

// Takes a status filled by waitpid: a child killed by SIGKILL gives "sinal SIGKILL", one that
// exits with 3 gives "código 3". sigabbrev_np returns the name without "SIG", or null for a number
// it has no name for.
std::string comoTerminou(int status) {
    if (WIFSIGNALED(status)) {
        const char* nome = sigabbrev_np(WTERMSIG(status));
        return nome != nullptr ? nucleo::formatar("sinal SIG%s", nome)
                               : nucleo::formatar("sinal %d", WTERMSIG(status));
    }
    return nucleo::formatar("código %d", WEXITSTATUS(status));
}

// posix_spawn's file actions, released on every way out.
class AcoesDeArquivo {
  public:
    AcoesDeArquivo() { posix_spawn_file_actions_init(&a_); }
    ~AcoesDeArquivo() { posix_spawn_file_actions_destroy(&a_); }
    AcoesDeArquivo(const AcoesDeArquivo&) = delete;
    AcoesDeArquivo& operator=(const AcoesDeArquivo&) = delete;
    posix_spawn_file_actions_t* get() { return &a_; }

  private:
    posix_spawn_file_actions_t a_;
};

}  // namespace

nucleo::Resultado<std::pair<ProcessoFilho, Descritor>> ProcessoFilho::iniciar(
    const std::filesystem::path& executavel, const std::vector<std::string>& argumentos) {
    int par[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0)
        return nucleo::falha(nucleo::erroF("socketpair: %s", std::strerror(errno)));
    Descritor nosso(par[0]);
    Descritor dele(par[1]);

    // dup2 onto the fixed number clears close-on-exec there; everything above it is closed, so that no
    // descriptor of ours (the server's sockets among them) lives on in the child.
    AcoesDeArquivo acoes;
    posix_spawn_file_actions_adddup2(acoes.get(), dele.fd(), kDescritorDoCanal);
    // The actions run in the order added: closing first could close the child's end before dup2
    // had copied it.
    posix_spawn_file_actions_addclosefrom_np(acoes.get(), kDescritorDoCanal + 1);

    std::vector<std::string> textos{executavel.string()};
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of textos, which must therefore be complete by now and
    // outlive the posix_spawn call.
    for (std::string& t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int erro = ::posix_spawn(&pid, executavel.c_str(), acoes.get(), nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not read here.
    if (erro != 0) return nucleo::falha(nucleo::erroF("%s: %s", executavel.string(), std::strerror(erro)));
    Descritor pidfd(::pidfd_open(pid, 0));
    return std::pair<ProcessoFilho, Descritor>(ProcessoFilho(pid, std::move(pidfd)), std::move(nosso));
}

// The moved-from object is left with pid_ -1, which makes its destructor and encerrar do nothing;
// otherwise two objects would answer for one child.
ProcessoFilho::ProcessoFilho(ProcessoFilho&& outro) noexcept
    : pid_(std::exchange(outro.pid_, -1)), pidfd_(std::move(outro.pidfd_)), fim_(std::move(outro.fim_)) {}

ProcessoFilho::~ProcessoFilho() {
    if (pid_ < 0 || !fim_.empty()) return;
    (void)encerrar(kFolgaAoFechar);
}

std::string ProcessoFilho::aguardar(std::chrono::milliseconds prazo) {
    if (!fim_.empty()) return fim_;
    // A pidfd turns readable when the process ends, which gives the wait a time limit that waitpid
    // lacks. Without a pidfd the child is only looked at once.
    if (pidfd_.aberto()) {
        pollfd p{pidfd_.fd(), POLLIN, 0};
        while (::poll(&p, 1, static_cast<int>(prazo.count())) < 0 && errno == EINTR) {
        }
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // waitpid gives 0 while the child runs, so an empty answer means it has not been collected.
    if (r == pid_) fim_ = comoTerminou(status);
    return fim_;
}

std::string ProcessoFilho::encerrar(std::chrono::milliseconds folga) {
    if (pid_ < 0) return {};
    if (!aguardar(folga).empty()) return fim_;
    if (pidfd_.aberto())
        ::pidfd_send_signal(pidfd_.fd(), SIGKILL, nullptr, 0);
    else
        ::kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait has no limit; it collects the child, which would
    // otherwise remain as a zombie.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that had already ended is reported as it ended, not as killed.
    fim_ = comoTerminou(status);
    return fim_;
}

}  // namespace plataforma
