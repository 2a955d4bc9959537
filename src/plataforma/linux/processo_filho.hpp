// Linux: a child process of ours that talks over a socket pair, ended with its owner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/linux/descritor.hpp"

namespace plataforma {

// The child's end of the socket pair, as the child finds it.
inline constexpr int kDescritorDoCanal = 3;

class ProcessoFilho {
  public:
    // Starts `executavel` with `argumentos` (after its own name) and this process's environment; the
    // child gets one end of a new stream socket pair as descriptor kDescritorDoCanal and no other
    // descriptor of ours but its standard three. The other end comes back with the child.
    static nucleo::Resultado<std::pair<ProcessoFilho, Descritor>> iniciar(
        const std::filesystem::path& executavel, const std::vector<std::string>& argumentos);

    // Lets the child end by itself for a moment (it sees its socket closed), then kills it, and reaps it.
    ~ProcessoFilho();
    ProcessoFilho(ProcessoFilho&& outro) noexcept;
    ProcessoFilho& operator=(ProcessoFilho&&) = delete;
    ProcessoFilho(const ProcessoFilho&) = delete;
    ProcessoFilho& operator=(const ProcessoFilho&) = delete;

    // Lets the child end by itself for `folga`, then kills it, and says how it ended: "código N",
    // "sinal SIGxxx" (a child that ended first is told as it ended, not as killed).
    std::string encerrar(std::chrono::milliseconds folga = std::chrono::milliseconds(0));

    pid_t pid() const { return pid_; }

  private:
    ProcessoFilho(pid_t pid, Descritor pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
    // Waits up to `prazo` for the child to end, reaps it and says how it ended; empty when it still runs.
    std::string aguardar(std::chrono::milliseconds prazo);

    pid_t pid_ = -1;
    Descritor pidfd_;
    std::string fim_;  // how it ended, once reaped
};

}  // namespace plataforma
