// Linux: the owner of a file descriptor (a file, socket, pipe end or eventfd), which closes it once, on
// every way out. An empty owner holds -1, as does one whose open call failed.
#pragma once

#include <unistd.h>

#include <utility>

namespace plataforma {

class Descritor {
  public:
    explicit Descritor(int fd = -1) : fd_(fd) {}
    ~Descritor() { fechar(); }
    Descritor(Descritor&& outro) noexcept : fd_(outro.soltar()) {}
    Descritor& operator=(Descritor&& outro) noexcept {
        if (this != &outro) {
            fechar();
            fd_ = outro.soltar();
        }
        return *this;
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;

    int fd() const { return fd_; }
    bool aberto() const { return fd_ >= 0; }
    // Hands the descriptor to the caller, who closes it from then on; the owner is left empty.
    int soltar() { return std::exchange(fd_, -1); }
    // Closes the descriptor now, leaving the owner empty; false (errno tells why) when close failed,
    // after which the descriptor is gone all the same.
    bool fechar() {
        if (fd_ < 0) return true;
        return ::close(soltar()) == 0;
    }

  private:
    int fd_;
};

}  // namespace plataforma
