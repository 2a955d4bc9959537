// Windows: a named mutex, not owned; another instance exists exactly when the name was already taken.
// The handle stays open as long as the claim.
#include "plataforma/instancia_unica.hpp"

#include <windows.h>

#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {

InstanciaUnica::InstanciaUnica(const std::string& nome) : recurso_(0), unica_(true) {
    Alca mutex(CreateMutexW(nullptr, FALSE, amplo(nome).c_str()));
    const DWORD erro = GetLastError();
    if (mutex.aberta() && erro == ERROR_ALREADY_EXISTS) {
        unica_ = false;
        return;
    }
    recurso_ = reinterpret_cast<std::intptr_t>(mutex.soltar());
}

InstanciaUnica::~InstanciaUnica() {
    if (recurso_ != 0) CloseHandle(reinterpret_cast<HANDLE>(recurso_));
}

}  // namespace plataforma
