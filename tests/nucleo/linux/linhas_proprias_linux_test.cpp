// The threads of a group, counted where the system lists them (/proc/self/task): none is left once the
// group has stopped, nor once a thread handed over to the process has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <iterator>
#include <thread>

#include "nucleo/linhas_proprias.hpp"

namespace {

using namespace std::chrono_literals;
using nucleo::Contexto;

std::size_t linhasNoSistema() {
    const std::filesystem::directory_iterator tarefas("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tarefas), end(tarefas)));
}

// A joined thread leaves the system's list a moment after the join returns.
bool voltarA(std::size_t esperadas) {
    for (int i = 0; i < 1000; ++i) {
        if (linhasNoSistema() == esperadas) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(LinhasPropriasNoLinux, NenhumaLinhaSobraDepoisDoDono) {
    // The process-wide timer thread of the contexts, started by the first deadline, is there from now on.
    (void)Contexto::comPrazo(Contexto::fundo(), 1h);
    const std::size_t antes = linhasNoSistema();
    {
        nucleo::LinhasProprias dono(10s);
        for (int i = 0; i < 3; ++i)
            dono.iniciar("a tarefa", Contexto::fundo(),
                         [](const Contexto& ctx) { ctx.esperarCancelamento(); });
        EXPECT_EQ(linhasNoSistema(), antes + 3);
    }
    EXPECT_TRUE(voltarA(antes)) << linhasNoSistema() << " linhas, eram " << antes;

    std::promise<void> soltar;
    auto solta = soltar.get_future().share();
    {
        nucleo::LinhasProprias dono(1ms);
        dono.iniciar("a leitura presa", Contexto::fundo(), [solta](const Contexto&) { solta.wait(); });
    }
    EXPECT_EQ(linhasNoSistema(), antes + 1) << "a linha entregue ao processo ainda roda";
    soltar.set_value();
    EXPECT_TRUE(voltarA(antes)) << linhasNoSistema() << " linhas, eram " << antes;
    EXPECT_TRUE(nucleo::linhasAindaRodando().empty());
}

}  // namespace
