// Soak: the real service serving many capture requests through the virtual reader across many
// reconnections (each reload ends the run and connects again). The service's resident memory and
// open descriptors are read after a warm-up and at the end: they must settle, not grow with the work.
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "agente/api/cliente_local.hpp"
#include "posto_de_teste.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoOnline;

struct Recursos {
    long memoriaKiB = 0;
    long descritores = 0;
};

Recursos recursosDe(pid_t pid) {
    Recursos r;
    const std::string status =
        plataforma::lerArquivo("/proc/" + std::to_string(pid) + "/status").value_or("");
    if (const auto p = status.find("VmRSS:"); p != std::string::npos)
        r.memoriaKiB = std::atol(status.c_str() + p + 6);
    for ([[maybe_unused]] const auto& d :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++r.descritores;
    return r;
}

int quantidade(const char* variavel, int padrao) {
    const char* v = std::getenv(variavel);
    return v != nullptr ? std::atoi(v) : padrao;
}

void imprimir(const char* quando, const Recursos& r) {
    std::cout << quando << ": memória residente " << r.memoriaKiB << " KiB, " << r.descritores
              << " descritores abertos\n";
}

TEST_F(PostoOnline, CapturasEReconexoesSemCrescer) {
    const int capturas = quantidade("VESTRIO_RESISTENCIA_CAPTURAS", 1000);
    const int reconexoes = quantidade("VESTRIO_RESISTENCIA_RECONEXOES", 100);
    int respondidas = 0;
    const auto servir = [&](const std::string& prefixo, int n) {
        for (int i = 0; i < n; ++i) {
            const std::string id = prefixo + std::to_string(i);
            ASSERT_EQ(capturar(id), id) << fimDoLog();
            ++respondidas;
        }
    };
    const auto reconectar = [this] {
        ASSERT_TRUE(agente::novoClienteLocal().Recarregar().has_value());
        ASSERT_FALSE(node->esperar("sessao", 20s).empty()) << fimDoLog();
    };
    // Warm-up: the first captures and reconnections fill the caches and pools the service keeps.
    servir("aquecimento-", 20);
    for (int i = 0; i < 5 && !HasFatalFailure(); ++i)
        reconectar();
    if (HasFatalFailure()) return;
    const Recursos antes = recursosDe(servico->pid());
    imprimir("depois do aquecimento", antes);

    // Rounds of one reconnection and a batch of captures: reloads are spaced a second apart by the
    // service, and the captures in between fill that second. Resources are read halfway and at the end.
    const int rodadas = std::max(reconexoes, 1);
    std::chrono::steady_clock::duration duracaoCapturas{};
    Recursos meio;
    for (int i = 0; i < rodadas && !HasFatalFailure(); ++i) {
        SCOPED_TRACE(i);
        if (i < reconexoes) reconectar();
        const auto inicio = std::chrono::steady_clock::now();
        servir("resistencia-" + std::to_string(i) + "-",
               capturas / rodadas + (i < capturas % rodadas ? 1 : 0));
        duracaoCapturas += std::chrono::steady_clock::now() - inicio;
        if (i == rodadas / 2) {
            meio = recursosDe(servico->pid());
            imprimir("na metade", meio);
        }
    }
    if (HasFatalFailure()) return;
    const Recursos depois = recursosDe(servico->pid());
    imprimir("no fim", depois);
    std::cout << capturas << " capturas em "
              << std::chrono::duration_cast<std::chrono::milliseconds>(duracaoCapturas).count() << " ms, "
              << reconexoes << " reconexões\n";
    EXPECT_EQ(agente::novoClienteLocal().Estado().Leituras, respondidas);

    // A leak of one image per capture (about 60 KiB) would pass 8 MiB well before the end.
    EXPECT_LE(meio.memoriaKiB, antes.memoriaKiB + 8 * 1024);
    EXPECT_LE(depois.memoriaKiB, antes.memoriaKiB + 8 * 1024);
    EXPECT_LE(depois.descritores, antes.descritores + 2);
}

}  // namespace
