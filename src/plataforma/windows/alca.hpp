// Owners of Windows handles: each closes its handle once, on every way out. An empty owner holds null;
// a kernel handle that failed to open may hold INVALID_HANDLE_VALUE, which is never closed either.
#pragma once

#include <windows.h>

namespace plataforma {

template <typename T, BOOL(WINAPI* fecharHandle)(T)>
class AlcaDe {
  public:
    explicit AlcaDe(T h = nullptr) : h_(h) {}
    ~AlcaDe() { fechar(); }
    AlcaDe(const AlcaDe&) = delete;
    AlcaDe& operator=(const AlcaDe&) = delete;

    T get() const { return h_; }
    // Where an API that opens a handle writes it; the owner must be empty.
    T* endereco() { return &h_; }
    void fechar() { trocar(nullptr); }
    void trocar(T h) {
        if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) fecharHandle(h_);
        h_ = h;
    }

  private:
    T h_;
};

// Files, pipes, events, processes and threads.
using Alca = AlcaDe<HANDLE, CloseHandle>;
// The service manager and its services.
using AlcaServico = AlcaDe<SC_HANDLE, CloseServiceHandle>;

}  // namespace plataforma
