// Linux: termios for the echo, put back by a signal that ends the process while it is off; SIGINT and
// SIGTERM through a pipe that the signal handler writes to and a thread of ours reads, so that the
// callback runs outside the handler.
#include "plataforma/terminal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <thread>

namespace plataforma {

namespace {

// The signals whose default action ends the process while the user types.
constexpr int kSinaisQueEncerram[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kQuantosSinais = std::size(kSinaisQueEncerram);

// The terminal as it was, for the handler below; one EcoDesligado lives at a time.
termios terminalOriginal{};
std::atomic<bool> ecoARestaurar{false};

// A signal that would end the process with the echo still off (Ctrl+C at a hidden prompt) puts the
// terminal back first. SA_RESETHAND has already restored the default action, so the signal raised again
// ends the process as it would have.
void restaurarEcoEEncerrar(int sinal) {
    if (ecoARestaurar.load()) tcsetattr(STDIN_FILENO, TCSANOW, &terminalOriginal);
    raise(sinal);
}

}  // namespace

struct EcoDesligado::Estado {
    termios anterior{};
    bool desligou = false;
    struct sigaction tratamentoAnterior[kQuantosSinais] {};
    bool instalado[kQuantosSinais] = {};
};

EcoDesligado::EcoDesligado() : e_(std::make_unique<Estado>()) {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &e_->anterior) != 0) return;
    if ((e_->anterior.c_lflag & ECHO) == 0) return;
    terminalOriginal = e_->anterior;
    ecoARestaurar.store(true);
    // Only where the signal would end the process: a program that handles or ignores one keeps it so.
    struct sigaction acao {};
    acao.sa_handler = restaurarEcoEEncerrar;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < kQuantosSinais; ++i) {
        struct sigaction atual {};
        if (sigaction(kSinaisQueEncerram[i], nullptr, &atual) != 0 || atual.sa_handler != SIG_DFL) continue;
        e_->instalado[i] = sigaction(kSinaisQueEncerram[i], &acao, &e_->tratamentoAnterior[i]) == 0;
    }
    termios semEco = e_->anterior;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    e_->desligou = tcsetattr(STDIN_FILENO, TCSANOW, &semEco) == 0;
}

EcoDesligado::~EcoDesligado() {
    // The terminal first: a signal arriving in between finds it restored already.
    if (e_->desligou) tcsetattr(STDIN_FILENO, TCSANOW, &e_->anterior);
    ecoARestaurar.store(false);
    for (std::size_t i = 0; i < kQuantosSinais; ++i)
        if (e_->instalado[i]) sigaction(kSinaisQueEncerram[i], &e_->tratamentoAnterior[i], nullptr);
}

bool EcoDesligado::desligou() const {
    return e_->desligou;
}

namespace {

std::atomic<int> canoDoSinal{-1};

void aoSinal(int) {
    const int fd = canoDoSinal.load();
    const char c = 's';
    if (fd >= 0 && write(fd, &c, 1) < 0) {
        // Nothing can be done inside a signal handler; the interrupt is lost.
    }
}

}  // namespace

struct EscutaDeInterrupcao::Estado {
    int cano[2] = {-1, -1};
    struct sigaction anteriorInt {};
    struct sigaction anteriorTerm {};
    std::thread leitor;
};

EscutaDeInterrupcao::EscutaDeInterrupcao(std::function<void()> aoInterromper)
    : e_(std::make_unique<Estado>()) {
    if (pipe2(e_->cano, O_CLOEXEC) != 0) return;
    canoDoSinal.store(e_->cano[1]);
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGINT, &acao, &e_->anteriorInt);
    sigaction(SIGTERM, &acao, &e_->anteriorTerm);
    // A signal writes 's'; the destructor writes 'f' to end the thread.
    e_->leitor = std::thread([fd = e_->cano[0], f = std::move(aoInterromper)] {
        char c = 0;
        while (read(fd, &c, 1) == 1 && c == 's')
            f();
    });
}

EscutaDeInterrupcao::~EscutaDeInterrupcao() {
    if (e_->cano[1] < 0) return;
    sigaction(SIGINT, &e_->anteriorInt, nullptr);
    sigaction(SIGTERM, &e_->anteriorTerm, nullptr);
    canoDoSinal.store(-1);
    const char fim = 'f';
    while (write(e_->cano[1], &fim, 1) < 0 && errno == EINTR) {
    }
    e_->leitor.join();
    close(e_->cano[0]);
    close(e_->cano[1]);
}

}  // namespace plataforma
