// The work reserve: freed blocks handed back to the next request of the same size, at most its limit
// kept, and matrices drawing on it only where it is current.
#include <gtest/gtest.h>

#include "motor/matriz.hpp"
#include "motor/reserva_trabalho.hpp"

namespace motor {
namespace {

TEST(ReservaTrabalho, DevolveOMesmoBlocoAoMesmoTamanho) {
    ReservaTrabalho reserva;
    void* bloco = reserva.tomar(1000);
    reserva.devolver(bloco, 1000);
    EXPECT_EQ(reserva.bytesGuardados(), 1000U);
    void* outroTamanho = reserva.tomar(2000);
    EXPECT_NE(outroTamanho, bloco);
    EXPECT_EQ(reserva.tomar(1000), bloco);
    EXPECT_EQ(reserva.bytesGuardados(), 0U);
    reserva.devolver(bloco, 1000);
    reserva.devolver(outroTamanho, 2000);
}

TEST(ReservaTrabalho, GuardaAteOLimiteSoltandoOsMaisAntigos) {
    ReservaTrabalho reserva(3000);
    void* blocos[4];
    for (void*& b : blocos)
        b = reserva.tomar(1000);
    for (void* b : blocos)
        reserva.devolver(b, 1000);
    EXPECT_EQ(reserva.bytesGuardados(), 3000U);
    // The first block went back to the allocator; the last three are handed out again.
    void* devolvidos[3];
    for (void*& b : devolvidos)
        b = reserva.tomar(1000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(devolvidos[i], blocos[i + 1]);
    for (void* b : devolvidos)
        reserva.devolver(b, 1000);

    void* grande = reserva.tomar(4000);  // larger than the limit: never kept
    reserva.devolver(grande, 4000);
    EXPECT_EQ(reserva.bytesGuardados(), 3000U);
}

TEST(ReservaTrabalho, MatrizesUsamAReservaAtualDaThread) {
    ReservaTrabalho reserva;
    EXPECT_EQ(ReservaTrabalho::atual(), nullptr);
    const double* dadosPrimeira = nullptr;
    Matriz<double> semReserva(50, 40);
    {
        const ReservaTrabalho::Uso uso(reserva);
        EXPECT_EQ(ReservaTrabalho::atual(), &reserva);
        {
            ReservaTrabalho outra;
            const ReservaTrabalho::Uso aninhado(outra);
            EXPECT_EQ(ReservaTrabalho::atual(), &outra);
        }
        EXPECT_EQ(ReservaTrabalho::atual(), &reserva);
        {
            const Matriz<double> primeira(50, 40, 1.5);
            dadosPrimeira = primeira.dados().data();
        }
        EXPECT_EQ(reserva.bytesGuardados(), 50U * 40 * sizeof(double));
        const Matriz<double> segunda(50, 40);
        EXPECT_EQ(segunda.dados().data(), dadosPrimeira);
        EXPECT_EQ(segunda(49, 39), 0.0);  // the reused block is filled anew
        semReserva = segunda;             // a copy takes the memory of where it is made
    }
    EXPECT_EQ(ReservaTrabalho::atual(), nullptr);
    EXPECT_NE(semReserva.dados().data(), dadosPrimeira);
    const std::size_t guardados = reserva.bytesGuardados();
    semReserva = Matriz<double>(10, 10);
    EXPECT_EQ(reserva.bytesGuardados(), guardados);
}

}  // namespace
}  // namespace motor
