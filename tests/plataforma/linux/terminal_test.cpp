// The console seams on Linux: echo switched off on a real pseudo-terminal only, and SIGINT / SIGTERM
// heard while listening, with the previous handling back afterwards.
#include "plataforma/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Puts `fd` in place of the standard input for the length of a scope.
class EntradaTrocada {
  public:
    explicit EntradaTrocada(int fd) : anterior_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~EntradaTrocada() {
        dup2(anterior_, STDIN_FILENO);
        close(anterior_);
    }
    EntradaTrocada(const EntradaTrocada&) = delete;
    EntradaTrocada& operator=(const EntradaTrocada&) = delete;

  private:
    int anterior_;
};

// A pseudo-terminal pair, closed at the end of the scope; `escravo()` < 0 when it could not be opened.
class PseudoTerminal {
  public:
    PseudoTerminal() : mestre_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (mestre_ >= 0 && grantpt(mestre_) == 0 && unlockpt(mestre_) == 0)
            escravo_ = open(ptsname(mestre_), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (escravo_ >= 0) close(escravo_);
        if (mestre_ >= 0) close(mestre_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    int escravo() const { return escravo_; }

  private:
    int mestre_;
    int escravo_ = -1;
};

bool comEco(int fd) {
    termios t{};
    tcgetattr(fd, &t);
    return (t.c_lflag & ECHO) != 0;
}

std::atomic<int> sinaisAnteriores{0};
void contarSinal(int) {
    ++sinaisAnteriores;
}

}  // namespace

TEST(EcoDesligado, NumTerminalDesligaEVolta) {
    PseudoTerminal terminal;
    const int escravo = terminal.escravo();
    ASSERT_GE(escravo, 0);
    ASSERT_TRUE(comEco(escravo));
    {
        EntradaTrocada troca(escravo);
        plataforma::EcoDesligado eco;
        EXPECT_TRUE(eco.desligou());
        EXPECT_FALSE(comEco(escravo));
    }
    EXPECT_TRUE(comEco(escravo));
}

// Ctrl+C at a hidden prompt ends the process as before, but the terminal it leaves shows what is typed.
TEST(EcoDesligado, InterrupcaoQueEncerraDevolveOEco) {
    for (int sinal : {SIGINT, SIGTERM}) {
        PseudoTerminal terminal;
        const int escravo = terminal.escravo();
        ASSERT_GE(escravo, 0);
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            dup2(escravo, STDIN_FILENO);
            signal(sinal, SIG_DFL);
            plataforma::EcoDesligado eco;
            if (!eco.desligou() || comEco(STDIN_FILENO)) _exit(3);
            raise(sinal);
            _exit(4);  // not reached: the signal ends the process
        }
        int estado = 0;
        ASSERT_EQ(waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFSIGNALED(estado)) << "saiu com " << WEXITSTATUS(estado);
        EXPECT_EQ(WTERMSIG(estado), sinal);
        EXPECT_TRUE(comEco(escravo)) << "o terminal ficou sem eco depois do sinal " << sinal;
    }
}

TEST(EcoDesligado, ForaDeTerminalNaoFazNada) {
    int cano[2];
    ASSERT_EQ(pipe(cano), 0);
    {
        EntradaTrocada troca(cano[0]);
        plataforma::EcoDesligado eco;
        EXPECT_FALSE(eco.desligou());
    }
    close(cano[0]);
    close(cano[1]);
}

TEST(EscutaDeInterrupcao, OuveIntETermEDevolveOTratamentoAnterior) {
    struct sigaction nossa {
    }, antesInt{}, antesTerm{};
    nossa.sa_handler = contarSinal;
    sigemptyset(&nossa.sa_mask);
    sigaction(SIGINT, &nossa, &antesInt);
    sigaction(SIGTERM, &nossa, &antesTerm);

    std::mutex m;
    std::condition_variable cv;
    int ouvidos = 0;
    {
        plataforma::EscutaDeInterrupcao escuta([&] {
            std::lock_guard<std::mutex> g(m);
            ++ouvidos;
            cv.notify_all();
        });
        for (int sinal : {SIGINT, SIGTERM}) {
            raise(sinal);
            std::unique_lock<std::mutex> g(m);
            EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(5),
                                    [&] { return ouvidos == (sinal == SIGINT ? 1 : 2); }));
        }
    }
    EXPECT_EQ(sinaisAnteriores.load(), 0);
    raise(SIGINT);
    raise(SIGTERM);
    EXPECT_EQ(sinaisAnteriores.load(), 2);
    EXPECT_EQ(ouvidos, 2);
    sigaction(SIGINT, &antesInt, nullptr);
    sigaction(SIGTERM, &antesTerm, nullptr);
}
