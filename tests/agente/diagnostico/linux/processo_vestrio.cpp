#include "processo_vestrio.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "../../captura/linux/dispositivo_virtual.hpp"
#include "agente/api/cliente_local.hpp"

extern char** environ;

namespace teste {
namespace {

std::string lerTudo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The command line and the environment of the child, made before the fork: between fork and exec the
// child of a threaded test may only make async-signal-safe calls (no allocation).
class LinhaDeComando {
  public:
    LinhaDeComando(const std::vector<std::string>& args, const MudancasAmbiente& mudancas,
                   const std::vector<std::string>& envoltorio = {}) {
        textos_ = envoltorio;
        textos_.push_back(VESTRIO_EXECUTAVEL);
        textos_.insert(textos_.end(), args.begin(), args.end());
        const size_t argumentos = textos_.size();
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string variavel = *e;
            if (!mudancas.contains(variavel.substr(0, variavel.find('=')))) textos_.push_back(variavel);
        }
        for (const auto& [nome, valor] : mudancas)
            if (valor) textos_.push_back(nome + "=" + *valor);
        for (size_t i = 0; i < textos_.size(); ++i) {
            if (i == argumentos) argv_.push_back(nullptr);
            (i < argumentos ? argv_ : envp_).push_back(textos_[i].data());
        }
        envp_.push_back(nullptr);
    }
    // In the child.
    [[noreturn]] void executar() {
        execve(argv_[0], argv_.data(), envp_.data());
        _exit(127);
    }

  private:
    std::vector<std::string> textos_;
    std::vector<char*> argv_, envp_;
};

std::optional<int> status(int estado) {
    if (WIFEXITED(estado)) return WEXITSTATUS(estado);
    return -1;
}

}  // namespace

ProcessoVestrio::ProcessoVestrio(const std::vector<std::string>& args, const MudancasAmbiente& ambiente,
                                 const std::string& entrada, const std::vector<std::string>& envoltorio) {
    char modelo[] = "/tmp/vestrio-processo-XXXXXX";
    pasta_ = mkdtemp(modelo);
    LinhaDeComando execucao(args, ambiente, envoltorio);
    const std::string saida = (pasta_ / "saida").string(), erros = (pasta_ / "erros").string();
    int cano[2];
    if (pipe(cano) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(cano[0], STDIN_FILENO);
        close(cano[0]);
        close(cano[1]);
        dup2(open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        execucao.executar();
    }
    close(cano[0]);
    if (!entrada.empty() &&
        write(cano[1], entrada.data(), entrada.size()) != static_cast<ssize_t>(entrada.size()))
        throw std::runtime_error("entrada não enviada");
    close(cano[1]);
}

ProcessoVestrio::~ProcessoVestrio() {
    if (!codigo_) esperar(std::chrono::seconds(0));
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

bool ProcessoVestrio::rodando() {
    if (codigo_) return false;
    int estado = 0;
    if (waitpid(pid_, &estado, WNOHANG) == pid_) {
        codigo_ = status(estado);
        if (WIFSIGNALED(estado)) sinal_ = WTERMSIG(estado);
    }
    return !codigo_;
}

void ProcessoVestrio::sinal(int numero) {
    if (rodando()) kill(pid_, numero);
}

Resultado ProcessoVestrio::esperar(std::chrono::seconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (rodando() && std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!codigo_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        codigo_ = -1;
    }
    return Resultado{*codigo_, sinal_, lerTudo(pasta_ / "saida"),
                     semAvisosDoDispositivoVirtual(lerTudo(pasta_ / "erros"))};
}

Resultado dialogarNoTerminal(const std::vector<std::string>& args, const MudancasAmbiente& ambiente,
                             const std::vector<std::pair<std::string, std::string>>& dialogo) {
    const int mestre = posix_openpt(O_RDWR | O_NOCTTY);
    if (mestre < 0 || grantpt(mestre) != 0 || unlockpt(mestre) != 0) throw std::runtime_error("pty");
    const std::string nomeEscravo = ptsname(mestre);
    LinhaDeComando execucao(args, ambiente);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int escravo = open(nomeEscravo.c_str(), O_RDWR);  // becomes the controlling terminal
        dup2(escravo, STDIN_FILENO);
        dup2(escravo, STDOUT_FILENO);
        dup2(escravo, STDERR_FILENO);
        close(mestre);
        execucao.executar();
    }
    Resultado r;
    size_t proxima = 0, visto = 0;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < fim) {
        if (proxima < dialogo.size() && r.saida.find(dialogo[proxima].first, visto) != std::string::npos) {
            visto = r.saida.find(dialogo[proxima].first, visto) + dialogo[proxima].first.size();
            const std::string resposta = dialogo[proxima++].second + "\n";
            if (write(mestre, resposta.data(), resposta.size()) != static_cast<ssize_t>(resposta.size()))
                break;
            continue;
        }
        pollfd p{mestre, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(mestre, buf, sizeof buf);
        if (n <= 0) break;  // EIO: the child and its terminal are gone
        r.saida.append(buf, static_cast<size_t>(n));
    }
    int estado = 0;
    bool terminou = false;
    for (int i = 0; i < 250 && !terminou; ++i) {
        terminou = waitpid(pid, &estado, WNOHANG) == pid;
        if (!terminou) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!terminou) {
        kill(pid, SIGKILL);
        waitpid(pid, &estado, 0);
    } else if (WIFSIGNALED(estado)) {
        r.sinal = WTERMSIG(estado);
    }
    r.codigo = *status(estado);
    close(mestre);
    return r;
}

agente::Estado esperarEstado(const std::function<bool(const agente::Estado&)>& pronto,
                             std::chrono::seconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    agente::Estado e = agente::novoClienteLocal().Estado();
    while (!pronto(e) && std::chrono::steady_clock::now() < fim) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        e = agente::novoClienteLocal().Estado();
    }
    return e;
}

agente::Estado esperarSituacao(agente::SituacaoPosto situacao, std::chrono::seconds limite) {
    return esperarEstado([&](const agente::Estado& e) { return e.Situacao == situacao; }, limite);
}

}  // namespace teste
