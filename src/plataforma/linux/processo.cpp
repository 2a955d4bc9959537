// Linux: root is the administrator; the elevated copy comes from sudo in a terminal and from pkexec on
// the desktop; systemd marks the processes it starts with INVOCATION_ID.
#include "plataforma/processo.hpp"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nucleo/formatacao.hpp"
#include "plataforma/linux/lancar.hpp"
#include "plataforma/linux/modulo_tela.hpp"

namespace plataforma {
namespace {

std::vector<char*> argv(std::vector<std::string>& partes) {
    std::vector<char*> r;
    for (auto& p : partes)
        r.push_back(p.data());
    r.push_back(nullptr);
    return r;
}

// In a terminal the elevated command takes this process's place, so it keeps the terminal.
nucleo::Status relancarComSudo(std::vector<std::string> partes) {
    partes.insert(partes.begin(), {"sudo", "--"});
    std::fflush(nullptr);
    auto v = argv(partes);
    execvp("sudo", v.data());
    return nucleo::falha(nucleo::erroF("sudo: %s", std::strerror(errno)));
}

// On the desktop pkexec asks for the password in a window; 126 and 127 mean it was refused.
nucleo::Status relancarComPkexec(std::vector<std::string> partes) {
    partes.insert(partes.begin(), "pkexec");
    const auto pid = lancarPrograma(partes);
    if (!pid) return nucleo::falha(pid.error());
    const int estado = esperarTermino(*pid);
    if (WIFEXITED(estado) && (WEXITSTATUS(estado) == 126 || WEXITSTATUS(estado) == 127)) {
        return nucleo::falha(nucleo::Erro("a autorização foi recusada ou cancelada"));
    }
    return {};
}

class ProcessoLinux final : public Processo {
  public:
    bool iniciadoComoServico() override {
        return std::getenv("INVOCATION_ID") != nullptr && !isatty(STDIN_FILENO);
    }

    bool elevado() override { return geteuid() == 0; }

    nucleo::Status relancarComoAdministrador(const std::vector<std::string>& args) override {
        auto exe = caminhoDoExecutavel();
        if (!exe) return nucleo::falha(exe.error());
        std::vector<std::string> partes{exe->string()};
        partes.insert(partes.end(), args.begin(), args.end());
        if (isatty(STDIN_FILENO)) return relancarComSudo(std::move(partes));
        return relancarComPkexec(std::move(partes));
    }

    bool temConsole() override { return isatty(STDIN_FILENO) || isatty(STDOUT_FILENO); }

    bool abertoPorDuploClique() override { return false; }

    void prepararConsole() override {}

    // On the display through the desktop module; on the error stream without a display, or when the
    // module cannot be opened (then with the reason, so the user knows what to reinstall).
    void mensagem(const std::string& titulo, const std::string& texto) override {
        if (!telaNomeada()) {
            std::fprintf(stderr, "%s: %s\n", titulo.c_str(), texto.c_str());
            return;
        }
        auto modulo = moduloTela();
        if (!modulo) {
            std::fprintf(stderr, "%s: %s\n(%s)\n", titulo.c_str(), texto.c_str(),
                         modulo.error().mensagem().c_str());
            return;
        }
        if (!(*modulo)->mensagem(titulo, texto))
            std::fprintf(stderr, "%s: %s\n", titulo.c_str(), texto.c_str());
    }
};

}  // namespace

Processo& processoAtual() {
    static ProcessoLinux p;
    return p;
}

void prepararProcesso() {
    // Every capture answer allocates a few buffers of 100-500 kB (the image, its base64, the message).
    // With glibc's defaults they are mapped and handed back to the system each time, and every answer
    // pays for faulting in fresh pages again (about 1.4 ms of a 1.7 ms answer). Buffers up to 1 MiB come
    // from the heap instead, and up to 4 MiB of freed memory stays there for the next answer.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
}

std::vector<std::string> argumentosDoProcesso(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

nucleo::Resultado<std::filesystem::path> caminhoDoExecutavel() {
    std::string caminho(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", caminho.data(), caminho.size());
    if (n < 0) return nucleo::falha(nucleo::erroF("caminho do executável: %s", std::strerror(errno)));
    caminho.resize(static_cast<size_t>(n));
    return std::filesystem::path(caminho);
}

}  // namespace plataforma
