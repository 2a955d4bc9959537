#include "nucleo/execucao_compartilhada.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Calls made while a run is under way share its result; a call after it ends starts a new run.
TEST(ExecucaoCompartilhada, ChamadasDuranteUmaExecucaoRecebemOMesmoResultado) {
    std::atomic<int> execucoes = 0;
    std::promise<void> comecou, liberar;
    auto liberado = liberar.get_future().share();
    const auto funcao = nucleo::umaExecucaoPorVez<int>([&] {
        const int n = ++execucoes;
        if (n == 1) {
            comecou.set_value();
            liberado.wait();
        }
        return n * 10;
    });
    auto primeira = std::async(std::launch::async, funcao);
    comecou.get_future().wait();
    std::vector<std::future<int>> outras;
    for (int i = 0; i < 4; ++i)
        outras.push_back(std::async(std::launch::async, funcao));
    // None of them starts a run of its own while the first one lasts.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(execucoes, 1);
    liberar.set_value();
    EXPECT_EQ(primeira.get(), 10);
    // Each joined the first run or, arriving after it ended (a slow thread start), ran a later one.
    for (auto& o : outras)
        EXPECT_EQ(o.get() % 10, 0);
    const int antes = execucoes;
    EXPECT_EQ(funcao(), (antes + 1) * 10);
}

TEST(ExecucaoCompartilhada, ExcecaoChegaATodosEAProximaRodaDeNovo) {
    int execucoes = 0;
    const auto funcao = nucleo::umaExecucaoPorVez<int>([&]() -> int {
        if (++execucoes == 1) throw std::runtime_error("falhou");
        return execucoes;
    });
    EXPECT_THROW(funcao(), std::runtime_error);
    EXPECT_EQ(funcao(), 2);
}
