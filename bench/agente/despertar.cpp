// How soon the station is back online after the computer wakes up: the real service on the Node.js test
// server, told of each wake-up by a stand-in for logind on a bus of its own, while its link is dead
// unnoticed (the server has stopped reading it). Prints the time from the wake-up signal to the server
// having the station's new session, over a number of wake-ups. Root only, as the whole-station tests.
// Usage: despertar_bench [vezes, default 20]
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "posto_com_logind.hpp"

namespace {

int vezes = 20;

using teste::PostoComLogind;

TEST_F(PostoComLogind, DoDespertarAoPostoOnline) {
    std::vector<double> ms;
    for (int i = 0; i < vezes; ++i) {
        calarServidor();
        logind->prepararSono(true);
        const auto inicio = std::chrono::steady_clock::now();
        logind->prepararSono(false);
        ASSERT_FALSE(node->esperar("sessao", std::chrono::seconds(20)).empty()) << fimDoLog();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "do sinal de despertar do logind à nova sessão no servidor (%d despertares): mínimo %.1f ms, "
        "mediana %.1f ms, máximo %.1f ms\n",
        vezes, ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) vezes = std::max(1, std::atoi(argv[1]));
    return RUN_ALL_TESTS();
}
