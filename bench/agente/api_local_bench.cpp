// Throughput and latency of GET "/estado" over the service's real local channel (the Unix socket on Linux),
// each request on a connection of its own as the tray's client makes them, while another thread keeps
// building capture answers (base64 and JSON of a fingerprint-sized PNG) as the service does during a
// capture. With `ociosas`, that many connections are opened first and left without a request, as a
// local account trying to lock the tray out would hold them; the process's memory and threads before
// and after are printed too. Prints the figures; the data folder is a temporary one.
//
//   api_local_bench [clientes=4] [segundos=5] [ociosas=0]
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agente/api/api_local.hpp"
#include "agente/api/cliente_local.hpp"
#include "api_de_bancada.hpp"
#include "hub/mensagem.hpp"
#include "nucleo/base64.hpp"
#include "plataforma/canal_http.hpp"
#include "rede/servidor_http.hpp"

namespace {

using Relogio = std::chrono::steady_clock;

// Capture answers built over and over until `parar`: the CPU and allocator load of a capture.
void respostasDeCaptura(const std::atomic<bool>& parar, std::atomic<long>& feitas) {
    std::vector<std::uint8_t> png(120 * 1024);
    std::mt19937 aleatorio(7);
    for (auto& b : png)
        b = static_cast<std::uint8_t>(aleatorio());
    while (!parar) {
        const auto texto = hub::codificar({.Tipo = hub::TipoMensagem::captura,
                                           .PedidoID = "bench",
                                           .ImagemPNG = nucleo::codificarBase64(png),
                                           .DPI = 500});
        if (texto && !texto->empty()) ++feitas;
    }
}

// A field of /proc/self/status ("VmRSS" in kB, "Threads").
long situacaoDoProcesso(const std::string& campo) {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.starts_with(campo + ":")) return std::atol(linha.c_str() + campo.size() + 1);
    return -1;
}

double percentil(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    const int clientes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const int segundos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int ociosas = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    // The idle connections' descriptors, on this side: as many as the system lets the process have.
    rlimit limite{};
    getrlimit(RLIMIT_NOFILE, &limite);
    limite.rlim_cur = limite.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limite);

    const auto pasta = std::filesystem::temp_directory_path() / ("api-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    setenv("ProgramData", pasta.c_str(), 1);

    agente::Painel painel;
    auto servidor = servirApiDeBancada(painel);
    if (!servidor) {
        std::fprintf(stderr, "canal local: %s\n", servidor.error().mensagem().c_str());
        return 1;
    }

    const long rssAntes = situacaoDoProcesso("VmRSS"), threadsAntes = situacaoDoProcesso("Threads");
    std::vector<std::unique_ptr<plataforma::CanalHTTP>> abertas;
    for (int i = 0; i < ociosas; ++i) {
        auto canal = plataforma::discarCanalLocal(nucleo::Contexto::fundo());
        if (!canal) {
            std::fprintf(stderr, "conexão ociosa %d: %s\n", i, canal.error().mensagem().c_str());
            return 1;
        }
        abertas.push_back(std::move(*canal));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server takes them all in
    const long rssDepois = situacaoDoProcesso("VmRSS"), threadsDepois = situacaoDoProcesso("Threads");

    std::atomic<bool> parar = false;
    std::atomic<long> capturas = 0, falhas = 0;
    std::thread captura(respostasDeCaptura, std::cref(parar), std::ref(capturas));
    std::mutex mu;
    std::vector<double> latencias;  // microseconds
    std::vector<std::thread> linhas;
    const auto fim = Relogio::now() + std::chrono::seconds(segundos);
    for (int i = 0; i < clientes; ++i) {
        linhas.emplace_back([&] {
            const auto cliente = agente::novoClienteLocal();
            std::vector<double> minhas;
            while (Relogio::now() < fim) {
                const auto inicio = Relogio::now();
                const auto estado = cliente.Estado();
                minhas.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - inicio).count());
                if (estado.Situacao != agente::SituacaoPosto::online) ++falhas;
            }
            std::lock_guard g(mu);
            latencias.insert(latencias.end(), minhas.begin(), minhas.end());
        });
    }
    for (auto& t : linhas)
        t.join();
    parar = true;
    captura.join();
    (*servidor)->fechar();
    std::filesystem::remove_all(pasta);

    const double n = static_cast<double>(latencias.size());
    std::printf("GET /estado pelo canal local, %d clientes, %d s, com respostas de captura ao lado\n",
                clientes, segundos);
    std::printf("  pedidos/s   %.0f\n", n / segundos);
    std::printf("  p50         %.0f us\n", percentil(latencias, 0.50));
    std::printf("  p99         %.0f us\n", percentil(latencias, 0.99));
    std::printf("  máximo      %.0f us\n", percentil(latencias, 1.0));
    std::printf("  falhas      %ld\n", falhas.load());
    std::printf("  respostas de captura montadas: %ld\n", capturas.load());
    if (ociosas > 0)
        std::printf("  %d conexões ociosas abertas antes: memória %+ld kB, threads %ld -> %ld\n", ociosas,
                    rssDepois - rssAntes, threadsAntes, threadsDepois);
    return falhas == 0 ? 0 : 1;
}
