// The handle owners close what they hold exactly once: on destruction, on `fechar` or `trocar`, or when a
// moved owner takes their place; an empty, moved-from or released owner closes nothing.
#include <windows.h>
// Needs the declarations of windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "plataforma/windows/alca.hpp"

namespace {

// The handles the test owner closed, in order.
std::vector<HANDLE> fechadasPeloDono;

BOOL WINAPI anotarFechamento(HANDLE h) {
    fechadasPeloDono.push_back(h);
    return TRUE;
}

using AlcaAnotada = plataforma::AlcaDe<HANDLE, anotarFechamento>;

HANDLE alcaNumero(std::uintptr_t n) {
    return reinterpret_cast<HANDLE>(n);
}

class DonoDeAlca : public ::testing::Test {
  protected:
    void SetUp() override { fechadasPeloDono.clear(); }
};

}  // namespace

TEST_F(DonoDeAlca, FechaUmaVezAoSerDestruida) {
    {
        const AlcaAnotada a(alcaNumero(10));
        EXPECT_TRUE(a.aberta());
        EXPECT_EQ(a.get(), alcaNumero(10));
    }
    EXPECT_EQ(fechadasPeloDono, std::vector<HANDLE>{alcaNumero(10)});
}

TEST_F(DonoDeAlca, VaziaOuInvalidaNaoFechaNada) {
    {
        const AlcaAnotada vazia;
        const AlcaAnotada invalida(INVALID_HANDLE_VALUE);
        EXPECT_FALSE(vazia.aberta());
        EXPECT_FALSE(invalida.aberta());
    }
    EXPECT_TRUE(fechadasPeloDono.empty());
}

TEST_F(DonoDeAlca, MoverPassaAAlcaSemFechar) {
    AlcaAnotada destino;
    {
        AlcaAnotada origem(alcaNumero(20));
        AlcaAnotada meio(std::move(origem));
        EXPECT_FALSE(origem.aberta());
        destino = std::move(meio);
        EXPECT_FALSE(meio.aberta());
    }
    EXPECT_TRUE(fechadasPeloDono.empty());
    EXPECT_EQ(destino.get(), alcaNumero(20));
    destino = AlcaAnotada();
    EXPECT_EQ(fechadasPeloDono, std::vector<HANDLE>{alcaNumero(20)});
}

TEST_F(DonoDeAlca, AtribuirFechaAQueTinhaAntes) {
    AlcaAnotada a(alcaNumero(30));
    a = AlcaAnotada(alcaNumero(31));
    EXPECT_EQ(fechadasPeloDono, std::vector<HANDLE>{alcaNumero(30)});
    EXPECT_EQ(a.get(), alcaNumero(31));
    a.trocar(alcaNumero(32));
    EXPECT_EQ(fechadasPeloDono, (std::vector<HANDLE>{alcaNumero(30), alcaNumero(31)}));
    a.fechar();
    EXPECT_FALSE(a.aberta());
    EXPECT_EQ(fechadasPeloDono, (std::vector<HANDLE>{alcaNumero(30), alcaNumero(31), alcaNumero(32)}));
}

TEST_F(DonoDeAlca, SoltarEntregaAAlcaSemFechar) {
    HANDLE solta = nullptr;
    {
        AlcaAnotada a(alcaNumero(40));
        solta = a.soltar();
        EXPECT_FALSE(a.aberta());
    }
    EXPECT_EQ(solta, alcaNumero(40));
    EXPECT_TRUE(fechadasPeloDono.empty());
}

// With a real kernel handle: the owner that ends up with it closes it, once.
TEST_F(DonoDeAlca, UmEventoMovidoEhFechadoPeloUltimoDono) {
    plataforma::Alca evento(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(evento.aberta());
    const HANDLE bruto = evento.get();
    DWORD marcas = 0;
    {
        const plataforma::Alca dono(std::move(evento));
        EXPECT_TRUE(GetHandleInformation(bruto, &marcas));
    }
    EXPECT_FALSE(GetHandleInformation(bruto, &marcas));
}

// Memory from LocalAlloc, typed as the API returns it.
TEST_F(DonoDeAlca, MemoriaLocalComOTipoDoPonteiro) {
    int n = 0;
    const plataforma::AlcaLocal<LPWSTR*> lista(CommandLineToArgvW(L"programa -a \"b c\"", &n));
    ASSERT_TRUE(lista.aberta());
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(lista.get()[2], L"b c");
}
