// The tray's GET "/estado" over the service's real local channel while processes of an account with no
// session here (uid 43210) try to use it as fast as they can, each attempt on a connection of its own.
// Without logind's list the socket lets them in and the server answers each 403 after accepting it; with
// it the system refuses them at connect. Which of the two this run measures follows from whether logind's
// sessions are there, or stood in for (bench/agente/canal_alheio.sh runs both). Prints the tray's latency
// (p50, p99) and what the foreign attempts came to. Needs root (to act as the other account).
//
//   canal_alheio_bench [processos_alheios=8] [segundos=5]
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "agente/api/api_local.hpp"
#include "agente/api/cliente_local.hpp"
#include "api_de_bancada.hpp"
#include "plataforma/arquivos.hpp"
#include "rede/servidor_http.hpp"

namespace {

using Relogio = std::chrono::steady_clock;

constexpr uid_t kAlheio = 43210;

// What the foreign processes came to, counted in memory they share with this one.
struct Contagem {
    std::atomic<long> recusadasAoConectar;  // EACCES at connect
    std::atomic<long> atendidas;            // connected and answered (403)
    std::atomic<long> outras;               // the socket not there yet, or any other failure
};

// A foreign account's process: connects and asks, over and over, until killed. System calls only.
[[noreturn]] void insistir(const std::filesystem::path& arquivo, Contagem& contagem) {
    if (setuid(kAlheio) != 0) _exit(1);
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::strncpy(e.sun_path, arquivo.c_str(), sizeof e.sun_path - 1);
    const char pedido[] = "GET /estado HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&e), sizeof e) != 0) {
            (errno == EACCES ? contagem.recusadasAoConectar : contagem.outras)++;
        } else {
            (void)!send(fd, pedido, sizeof pedido - 1, MSG_NOSIGNAL);
            char b[512];
            while (read(fd, b, sizeof b) > 0) {
            }
            contagem.atendidas++;
        }
        close(fd);
    }
}

double percentil(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::fprintf(stderr, "rode como root: os processos alheios trocam de conta\n");
        return 1;
    }
    const int alheios = argc > 1 ? std::max(0, std::atoi(argv[1])) : 8;
    const int segundos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const auto pasta = std::filesystem::temp_directory_path() / ("canal-alheio-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    std::filesystem::permissions(pasta, std::filesystem::perms(0755));
    setenv("ProgramData", pasta.c_str(), 1);
    const auto arquivo = plataforma::pastaDoConector() / "TavrinoDozadaVestrio.sock";

    // Forked before any thread exists; they wait for the socket by trying.
    void* compartilhada =
        mmap(nullptr, sizeof(Contagem), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (compartilhada == MAP_FAILED) return 1;
    auto* contagem = new (compartilhada) Contagem{};
    std::vector<pid_t> filhos;
    for (int i = 0; i < alheios; ++i) {
        const pid_t filho = fork();
        if (filho == 0) insistir(arquivo, *contagem);
        filhos.push_back(filho);
    }

    agente::Painel painel;
    auto servidor = servirApiDeBancada(painel);
    if (!servidor) {
        std::fprintf(stderr, "canal local: %s\n", servidor.error().mensagem().c_str());
        return 1;
    }

    const auto cliente = agente::novoClienteLocal();
    std::vector<double> latencias;  // microseconds
    long falhas = 0;
    for (const auto fim = Relogio::now() + std::chrono::seconds(segundos); Relogio::now() < fim;) {
        const auto inicio = Relogio::now();
        const auto estado = cliente.Estado();
        latencias.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - inicio).count());
        if (estado.Situacao != agente::SituacaoPosto::online) ++falhas;
    }
    for (const pid_t filho : filhos) {
        kill(filho, SIGKILL);
        waitpid(filho, nullptr, 0);
    }
    (*servidor)->fechar();
    std::filesystem::remove_all(pasta);

    std::printf(
        "GET /estado da bandeja pelo canal local, %d s, com %d processos de uma conta sem sessão "
        "insistindo\n",
        segundos, alheios);
    std::printf("  pedidos     %zu (falhas %ld)\n", latencias.size(), falhas);
    std::printf("  p50         %.0f us\n", percentil(latencias, 0.50));
    std::printf("  p99         %.0f us\n", percentil(latencias, 0.99));
    std::printf("  tentativas alheias: %ld recusadas ao conectar, %ld aceitas e respondidas, %ld outras\n",
                contagem->recusadasAoConectar.load(), contagem->atendidas.load(), contagem->outras.load());
    return falhas == 0 ? 0 : 1;
}
