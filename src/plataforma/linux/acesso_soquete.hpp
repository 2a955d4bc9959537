// Linux: who may connect to the local channel's socket, decided by the file system. Connecting to a Unix
// socket takes write permission on its file, so its access list names the users to admit and nobody
// else gets past `connect` (EACCES); the peer check after accepting stays as the second guard.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/linux/descritor.hpp"
#include "plataforma/linux/sessoes_locais.hpp"

namespace plataforma {

// Reading and writing for the file's owner, root and each of `usuarios`; nothing for its group and the
// others. Replaces the file's access list and mode bits.
nucleo::Status restringirAcesso(const std::filesystem::path& arquivo, std::span<const uid_t> usuarios);

// Keeps the socket file's access list equal to the users of `fonte`, from creation until destruction,
// on a thread of its own. A failed update is logged and the previous list stays.
class AcessoPorSessoes {
  public:
    // Fails when the first list cannot be read or written.
    static nucleo::Resultado<std::unique_ptr<AcessoPorSessoes>> iniciar(std::filesystem::path arquivo,
                                                                        std::unique_ptr<FonteSessoes> fonte);
    ~AcessoPorSessoes();
    AcessoPorSessoes(const AcessoPorSessoes&) = delete;
    AcessoPorSessoes& operator=(const AcessoPorSessoes&) = delete;

  private:
    AcessoPorSessoes(std::filesystem::path arquivo, std::unique_ptr<FonteSessoes> fonte,
                     std::vector<uid_t> atuais, Descritor parar);
    void acompanhar();

    const std::filesystem::path arquivo_;
    const std::unique_ptr<FonteSessoes> fonte_;
    std::vector<uid_t> atuais_;  // the users the access list admits now
    Descritor parar_;            // an eventfd that ends the thread
    std::thread linha_;
};

}  // namespace plataforma
