// One process per name and user session: a named mutex on Windows, a lock on a file in the user's
// runtime folder on Linux. The claim lasts as long as the object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nucleo/erro.hpp"

namespace plataforma {

class InstanciaUnica {
  public:
    // Claims `nome` ("Local\\Nome" on Windows; on Linux the part after the last backslash names the
    // lock file). Only a claim held by someone else, or a refusal (`recusa`), makes this process not the
    // only one: any other failure counts as the only one.
    explicit InstanciaUnica(const std::string& nome);
    ~InstanciaUnica();
    InstanciaUnica(const InstanciaUnica&) = delete;
    InstanciaUnica& operator=(const InstanciaUnica&) = delete;

    bool unica() const { return unica_; }
    // Why the name could not be claimed, when that is for the user to put right (on Linux, a session
    // folder that another account made or may write in); `unica` is then false.
    const std::optional<nucleo::Erro>& recusa() const { return recusa_; }

  private:
    std::intptr_t recurso_;  // the mutex handle or the lock file's descriptor
    bool unica_;
    std::optional<nucleo::Erro> recusa_;
};

}  // namespace plataforma
