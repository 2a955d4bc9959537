// The service controls that wake the station, one wake-up per sleep, and the subscriptions a wake-up
// calls: each live one, and none after it ended.
#include "plataforma/energia.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "plataforma/windows/energia_servico.hpp"

namespace {

// Feeds sequences of service controls to a fresh SonoDoComputador and compares its answer to each
// one. Windows may report one wake-up with two resume events, so the second must answer false
// until another suspension. In "duas suspensões" the five answers are false, true, false, false,
// true: the first resume counts, the second repeats it, and the later suspension makes the next
// resume count again.
TEST(EnergiaWindows, ControlesQueSaoODespertar) {
    constexpr DWORD energia = SERVICE_CONTROL_POWEREVENT;
    struct Caso {
        const char* nome;
        std::vector<std::pair<DWORD, DWORD>> controles;  // (control, event type), in order
        std::vector<bool> acordou;
    };
    // The first two cases resume with no suspension seen before, which must still count as a
    // wake-up. The last one uses resume numbers under other controls, where the event type must be
    // ignored.
    const Caso casos[] = {
        {"retomada automática", {{energia, PBT_APMRESUMEAUTOMATIC}}, {true}},
        {"retomada pelo usuário", {{energia, PBT_APMRESUMESUSPEND}}, {true}},
        {"suspensão, retomada automática e a do usuário",
         {{energia, PBT_APMSUSPEND}, {energia, PBT_APMRESUMEAUTOMATIC}, {energia, PBT_APMRESUMESUSPEND}},
         {false, true, false}},
        {"duas suspensões",
         {{energia, PBT_APMSUSPEND},
          {energia, PBT_APMRESUMESUSPEND},
          {energia, PBT_APMRESUMEAUTOMATIC},
          {energia, PBT_APMSUSPEND},
          {energia, PBT_APMRESUMEAUTOMATIC}},
         {false, true, false, false, true}},
        {"outros eventos de energia",
         {{energia, PBT_APMPOWERSTATUSCHANGE}, {energia, PBT_POWERSETTINGCHANGE}, {energia, PBT_APMSUSPEND}},
         {false, false, false}},
        {"outros controles com o número de uma retomada",
         {{SERVICE_CONTROL_INTERROGATE, PBT_APMRESUMEAUTOMATIC},
          {SERVICE_CONTROL_STOP, PBT_APMRESUMESUSPEND},
          {SERVICE_CONTROL_SHUTDOWN, PBT_APMRESUMEAUTOMATIC}},
         {false, false, false}},
    };
    for (const Caso& c : casos) {
        // New for each case, because the answer depends on the events seen earlier.
        plataforma::SonoDoComputador sono;
        std::vector<bool> visto;
        for (const auto& [controle, tipo] : c.controles)
            visto.push_back(sono.acordou(controle, tipo));
        EXPECT_EQ(visto, c.acordou) << c.nome;
    }
}

TEST(EnergiaWindows, DespertarChamaAsInscricoesVivas) {
    // The callbacks hold references to these counters, so they are declared before the
    // subscriptions and outlive them.
    int primeira = 0;
    int segunda = 0;
    auto a = plataforma::avisarAoDespertar([&] { ++primeira; });
    ASSERT_TRUE(a.has_value());
    {
        // This subscription ends with the inner block, so the second wake-up below must leave its
        // counter at 1.
        auto b = plataforma::avisarAoDespertar([&] { ++segunda; });
        ASSERT_TRUE(b.has_value());
        plataforma::avisarDespertar();
        EXPECT_EQ(primeira, 1);
        EXPECT_EQ(segunda, 1);
    }
    // Moved, the subscription stays the same one.
    plataforma::AvisoDespertar movida = std::move(*a);
    // The moved subscription is called once, not twice: the first counter goes from 1 to 2.
    plataforma::avisarDespertar();
    EXPECT_EQ(primeira, 2);
    EXPECT_EQ(segunda, 1) << "uma inscrição encerrada não é chamada";
}

}  // namespace
