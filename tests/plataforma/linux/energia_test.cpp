// The wake-up subscription against a stand-in for logind on a bus of the test's own, named by
// DBUS_SYSTEM_BUS_ADDRESS as the service's unit could: it is called for logind's PrepareForSleep(false),
// the return from sleep, and for nothing else.
#include "plataforma/energia.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "ambiente.hpp"
#include "linux/barramento_privado.hpp"

namespace {

TEST(Energia, AvisaSoAVoltaDaSuspensaoAnunciadaPeloLogind) {
    teste::BarramentoPrivado barramento;
    apoio::AmbienteTemporario sistema("DBUS_SYSTEM_BUS_ADDRESS", barramento.endereco());
    std::atomic<int> despertares{0};
    auto aviso = plataforma::avisarAoDespertar([&] { ++despertares; });
    ASSERT_TRUE(aviso.has_value()) << aviso.error().mensagem();
    teste::LogindSubstituto logind(barramento.endereco());

    logind.prepararSono(true);
    EXPECT_EQ(despertares, 0) << "a ida para a suspensão não é o despertar";
    logind.prepararSono(false);
    EXPECT_EQ(despertares, 1);
    logind.prepararSono(false, false);
    EXPECT_EQ(despertares, 1) << "só o logind anuncia o despertar";
    logind.prepararSono(true);
    logind.prepararSono(false);
    EXPECT_EQ(despertares, 2);

    std::optional<plataforma::AvisoDespertar> movido(std::move(*aviso));
    logind.prepararSono(false);
    EXPECT_EQ(despertares, 3) << "a inscrição movida continua a mesma";
    movido.reset();
    logind.prepararSono(false);
    EXPECT_EQ(despertares, 3) << "a inscrição encerrada não é chamada";
}

// Without a bus (a container without D-Bus) the subscription fails, saying why; the station goes on
// without it.
TEST(Energia, SemBarramentoFalhaDizendoPorque) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario sistema("DBUS_SYSTEM_BUS_ADDRESS",
                                      "unix:path=" + (pasta.caminho() / "nenhum").string());
    const auto aviso = plataforma::avisarAoDespertar([] {});
    ASSERT_FALSE(aviso.has_value());
    EXPECT_TRUE(aviso.error().mensagem().starts_with("barramento do sistema (D-Bus): "))
        << aviso.error().mensagem();
}

}  // namespace
