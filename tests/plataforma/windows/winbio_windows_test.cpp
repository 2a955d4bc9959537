#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "plataforma/winbio/winbio.hpp"

// Without winbio.dll in the system directory every entry of the table answers ERROR_MOD_NOT_FOUND as
// an HRESULT instead of crashing; a winbio.dll beside the executable is never taken.
TEST(WinBioWindows, BibliotecaAusenteViraFalhaDaChamada) {
    wchar_t sistema[MAX_PATH];
    GetSystemDirectoryW(sistema, MAX_PATH);
    if (std::filesystem::exists(std::filesystem::path(sistema) / L"winbio.dll"))
        GTEST_SKIP() << "este sistema tem winbio.dll";

    const auto& wbf = plataforma::funcoesWinBio();
    const auto ausente = static_cast<std::int32_t>(0x8007007E);
    void* unidades = nullptr;
    std::size_t n = 0;
    std::uint32_t sessao = 0, unidade = 0, motivo = 0;
    void* amostra = nullptr;
    std::size_t tamanho = 0;
    EXPECT_EQ(wbf.EnumBiometricUnits(8, &unidades, &n), ausente);
    EXPECT_EQ(wbf.Free(nullptr), ausente);
    EXPECT_EQ(wbf.OpenSession(8, 1, 1, nullptr, 0, reinterpret_cast<const void*>(1), &sessao), ausente);
    EXPECT_EQ(wbf.CloseSession(1), ausente);
    EXPECT_EQ(wbf.AcquireFocus(), ausente);
    EXPECT_EQ(wbf.ReleaseFocus(), ausente);
    EXPECT_EQ(wbf.CaptureSample(1, 0, 0x20, &unidade, &amostra, &tamanho, &motivo), ausente);
    EXPECT_EQ(wbf.Cancel(1), ausente);
}
