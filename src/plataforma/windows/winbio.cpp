// The biometric framework's table from the system's winbio.dll, loaded from the system directory only
// (never beside the executable or from the search path) on first use and kept loaded. A missing library
// or function answers every call with the Win32 code of what is missing, as a failed call would.
#include <windows.h>

#include <type_traits>

#include "plataforma/winbio/winbio.hpp"

namespace plataforma {
namespace {

// Stand-ins with the signature of the function they replace, answering `codigo` to every call.
template <std::uint32_t codigo, class Ponteiro>
struct Ausente;

template <std::uint32_t codigo, class... Args>
struct Ausente<codigo, std::int32_t(CHAMADA_WINBIO*)(Args...)> {
    static std::int32_t CHAMADA_WINBIO chamar(Args...) { return static_cast<std::int32_t>(codigo); }
};

template <class Ponteiro>
void resolver(HMODULE dll, const char* nome, Ponteiro& destino) {
    FARPROC f = dll != nullptr ? GetProcAddress(dll, nome) : nullptr;
    if (f != nullptr)
        destino = reinterpret_cast<Ponteiro>(reinterpret_cast<void*>(f));
    else if (dll == nullptr)
        destino = &Ausente<wbf::kBibliotecaAusente, Ponteiro>::chamar;
    else
        destino = &Ausente<wbf::kFuncaoAusente, Ponteiro>::chamar;
}

FuncoesWinBio carregar() {
    HMODULE dll = LoadLibraryExW(L"winbio.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    FuncoesWinBio t{};
    resolver(dll, "WinBioEnumBiometricUnits", t.EnumBiometricUnits);
    resolver(dll, "WinBioFree", t.Free);
    resolver(dll, "WinBioOpenSession", t.OpenSession);
    resolver(dll, "WinBioCloseSession", t.CloseSession);
    resolver(dll, "WinBioAcquireFocus", t.AcquireFocus);
    resolver(dll, "WinBioReleaseFocus", t.ReleaseFocus);
    resolver(dll, "WinBioCaptureSample", t.CaptureSample);
    resolver(dll, "WinBioCancel", t.Cancel);
    return t;
}

}  // namespace

const FuncoesWinBio& funcoesWinBio() {
    static const FuncoesWinBio tabela = carregar();
    return tabela;
}

}  // namespace plataforma
