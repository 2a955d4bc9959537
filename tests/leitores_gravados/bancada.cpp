/*
 * Starts the test bed as a child process and talks to it over two pipes, one text line per command
 * and one per reply. The constructor waits for the greeting that carries the bed's folder,
 * envoltorio() passes that folder on to the programs to be started, and tirar() and por() each
 * block until the expected reply arrives. The exchange is strictly one reply per command, so a
 * reply left unread would be taken as the answer to the next command.
 */
#include "bancada.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace teste {

BancadaUmockdev::BancadaUmockdev(const LeitorGravado& leitor) : leitor_(leitor) {
    const auto pasta = pastaDoGravado(leitor);
    std::vector<std::string> args = {VESTRIO_UMOCKDEV_WRAPPER, VESTRIO_PYTHON_SISTEMA, VESTRIO_BANCADA,
                                     (pasta / "device").string(), (pasta / "capture.ioctl").string()};
    // execv takes mutable pointers, so argv points into the strings of args. It is filled only
    // once args is complete, because growing args could move the strings.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int paraFilho[2], doFilho[2];
    if (::pipe(paraFilho) != 0 || ::pipe(doFilho) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    // The child reaches _exit only when execv fails. Its end of the pipe then closes and the
    // parent reads an empty greeting, which the constructor rejects.
    if (pid_ == 0) {
        ::dup2(paraFilho[0], 0);
        ::dup2(doFilho[1], 1);
        ::close(paraFilho[1]);
        ::close(doFilho[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(paraFilho[0]);
    ::close(doFilho[1]);
    entrada_ = paraFilho[1];
    saida_ = doFilho[0];
    // An empty command sends nothing and only reads the greeting: "pronta /tmp/b" leaves "/tmp/b"
    // after its first 7 characters.
    const std::string pronta = pedir("");
    if (!pronta.starts_with("pronta ")) throw std::runtime_error("a bancada do umockdev não começou");
    pasta_ = pronta.substr(7);
}

BancadaUmockdev::~BancadaUmockdev() {
    ::close(entrada_);  // the bed ends at the end of its input
    if (::waitpid(pid_, nullptr, 0) != pid_) ::kill(pid_, SIGKILL);
    ::close(saida_);
}

std::vector<std::string> BancadaUmockdev::envoltorio() const {
    auto r = ambienteDoLibfprint(leitor_);
    // env takes assignments only before the program name, so UMOCKDEV_DIR must precede the
    // wrapper.
    r.insert(r.end(), {"UMOCKDEV_DIR=" + pasta_, VESTRIO_UMOCKDEV_WRAPPER});
    return r;
}

void BancadaUmockdev::tirar() {
    if (pedir("tirar") != "tirado") throw std::runtime_error("a bancada não tirou o leitor");
}

void BancadaUmockdev::por() {
    if (pedir("por") != "posto") throw std::runtime_error("a bancada não pôs o leitor");
}

// Sends `comando` (none when empty) and reads the bed's next line, waiting at most 10 s.
std::string BancadaUmockdev::pedir(const std::string& comando) {
    if (!comando.empty()) {
        const std::string linha = comando + "\n";
        if (::write(entrada_, linha.data(), linha.size()) != static_cast<ssize_t>(linha.size()))
            throw std::runtime_error("comando não enviado à bancada");
    }
    std::string resposta;
    char c = 0;
    pollfd p{saida_, POLLIN, 0};
    // The 10 s limit applies to each byte. A timeout or end of input returns what was read so far,
    // which callers detect by comparing the reply.
    while (::poll(&p, 1, 10000) == 1 && ::read(saida_, &c, 1) == 1 && c != '\n')
        resposta += c;
    return resposta;
}

}  // namespace teste
