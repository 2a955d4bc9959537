// Linux: who has a session open on this computer, as logind keeps it, and word of each change. The local
// channel's socket admits these users; tests hand it a list of their own through the same interface.
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "nucleo/erro.hpp"

namespace plataforma {

class FonteSessoes {
  public:
    virtual ~FonteSessoes() = default;
    // The users with a session open here, at the screen or remotely ("active" or "online" for logind),
    // in increasing order, each once.
    virtual nucleo::Resultado<std::vector<uid_t>> usuarios() = 0;
    // A descriptor that becomes readable when the list may have changed; `esvaziar` after each wake-up.
    virtual int descritor() const = 0;
    virtual void esvaziar() = 0;
};

// Whether `uid` has a session open here, at the screen or remotely, by logind's word.
bool sessaoAberta(uid_t uid);

// logind's list through sd-login; fails when the computer does not run systemd (a container), where
// nobody keeps such a list.
nucleo::Resultado<std::unique_ptr<FonteSessoes>> abrirSessoesLogind();

}  // namespace plataforma
