// Owners of Windows handles: each closes its handle once, on every way out. An empty owner holds null;
// a kernel handle that failed to open may hold INVALID_HANDLE_VALUE, which is never closed either.
// Moving an owner hands the handle over and leaves the source empty.
#pragma once

#include <windows.h>

#include <utility>

namespace plataforma {

template <typename T, auto fecharHandle>
class AlcaDe {
  public:
    explicit AlcaDe(T h = nullptr) : h_(h) {}
    ~AlcaDe() { fechar(); }
    AlcaDe(AlcaDe&& outra) noexcept : h_(outra.soltar()) {}
    AlcaDe& operator=(AlcaDe&& outra) noexcept {
        if (this != &outra) trocar(outra.soltar());
        return *this;
    }
    AlcaDe(const AlcaDe&) = delete;
    AlcaDe& operator=(const AlcaDe&) = delete;

    T get() const { return h_; }
    // Whether it holds a handle to close.
    bool aberta() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    // Where an API that opens a handle writes it; the owner must be empty.
    T* endereco() { return &h_; }
    // Hands the handle to the caller, who closes it from then on; the owner is left empty.
    T soltar() { return std::exchange(h_, nullptr); }
    void fechar() { trocar(nullptr); }
    void trocar(T h) {
        if (aberta()) fecharHandle(h_);
        h_ = h;
    }

  private:
    T h_;
};

// Memory the system allocated for the caller with LocalAlloc (strings, SIDs, argument lists, buffers).
template <typename T>
void liberarLocal(T p) {
    LocalFree(p);
}

// Files, pipes, events, processes and threads.
using Alca = AlcaDe<HANDLE, CloseHandle>;
// The service manager and its services.
using AlcaServico = AlcaDe<SC_HANDLE, CloseServiceHandle>;
// A pop-up menu and an icon made by the program.
using AlcaMenu = AlcaDe<HMENU, DestroyMenu>;
using AlcaIcone = AlcaDe<HICON, DestroyIcon>;
// A pointer to memory from LocalAlloc, such as LPWSTR or LPWSTR*.
template <typename T>
using AlcaLocal = AlcaDe<T, liberarLocal<T>>;

}  // namespace plataforma
