// libfprint's virtual imaging device as a test reader: the device listens on a Unix socket named by
// FP_VIRTUAL_IMAGE once it is opened; a client sends width and height as two native int32 and then the
// grey bytes, or a negative pair that injects a retry (-1, code), an error (-2, code) or a removal (-5, 0).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "plataforma/png.hpp"

namespace teste {

class DispositivoVirtual {
  public:
    // Points FP_VIRTUAL_IMAGE at a new socket path (for this process and the processes it starts).
    DispositivoVirtual();
    ~DispositivoVirtual();
    DispositivoVirtual(const DispositivoVirtual&) = delete;
    DispositivoVirtual& operator=(const DispositivoVirtual&) = delete;

    // Sends the image over and over, as long as `esperando()` says the capture still waits and for at
    // most `limite`: an image that arrives while the device is open but not yet capturing is dropped by
    // the device. True when `esperando()` turned false in time.
    bool entregar(const plataforma::ImagemCinza& imagem, const std::function<bool()>& esperando,
                  std::chrono::seconds limite = std::chrono::seconds(20));
    bool injetar(std::int32_t tipo, std::int32_t codigo, const std::function<bool()>& esperando,
                 std::chrono::seconds limite = std::chrono::seconds(20));

    const std::filesystem::path& pasta() const { return pasta_; }

  private:
    bool enviarRepetindo(const std::string& bytes, const std::function<bool()>& esperando,
                         std::chrono::seconds limite);
    std::filesystem::path pasta_;
    std::filesystem::path socket_;
};

// A program's error output without the lines libfprint prints when a feeder's image reaches the device
// outside a capture (a connection while it still reads an earlier one, or an image after the capture
// ended): those come from the test's feeding, never from the program.
std::string semAvisosDoDispositivoVirtual(const std::string& erros);

}  // namespace teste
