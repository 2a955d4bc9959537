// Windows: a named auto-reset event; ending sets a second, private, manual-reset event that every wait
// also watches.
#include "plataforma/chamado.hpp"

#include <windows.h>

#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {

struct Chamado::Recursos {
    Alca evento;
    Alca fim;
};

Chamado::Chamado(const std::string& nome) : recursos_(std::make_unique<Recursos>()) {
    recursos_->evento.trocar(CreateEventW(nullptr, FALSE, FALSE, amplo(nome).c_str()));
    recursos_->fim.trocar(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

Chamado::~Chamado() = default;

bool Chamado::esperar() {
    if (recursos_->fim.get() == nullptr) return false;
    HANDLE alcas[2] = {recursos_->fim.get(), recursos_->evento.get()};
    const DWORD n = recursos_->evento.get() != nullptr ? 2 : 1;
    // The end comes first: once set, it is the answer whatever else is signalled.
    return WaitForMultipleObjects(n, alcas, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

void Chamado::encerrar() {
    if (recursos_->fim.get() != nullptr) SetEvent(recursos_->fim.get());
}

nucleo::Status chamar(const std::string& nome) {
    const Alca evento(OpenEventW(EVENT_MODIFY_STATE, FALSE, amplo(nome).c_str()));
    if (evento.get() == nullptr || !SetEvent(evento.get()))
        return nucleo::falha(nucleo::Erro(nome + ": " + textoErroWindows(GetLastError())));
    return {};
}

}  // namespace plataforma
