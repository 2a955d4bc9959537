// Linux: the readers through a process of their own. Every libfprint call runs in a child process of
// this executable (its readers' role, which loads the module vestrio-fprint.so), so that a driver that
// aborts, hangs or answers nonsense costs one call: the child is killed, the call fails saying the
// driver stopped, and the next call starts a fresh child. Children are started on demand, one per call
// under way, and an idle one is ended after a while; the station itself never maps libfprint or GLib.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "plataforma/leitores.hpp"

namespace plataforma {

// The first argument that makes this executable the readers' process.
inline constexpr const char* kPapelDosLeitores = "--processo-dos-leitores";

struct OpcoesLeitoresIsolados {
    std::filesystem::path executavel;              // the program that plays the readers' role
    std::chrono::milliseconds inicio{15000};       // from the start until the child says it is ready
    std::chrono::milliseconds resposta{60000};     // listing, or opening and closing every reader
    std::chrono::milliseconds aposCancelar{5000};  // for a cancelled capture to answer
    std::chrono::milliseconds ocioso{30000};       // an idle child is ended after this
};

std::unique_ptr<Leitores> leitoresIsolados(OpcoesLeitoresIsolados opcoes);

}  // namespace plataforma
