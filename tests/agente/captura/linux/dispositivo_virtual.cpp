/*
 * Feeds libfprint's virtual imaging device through a Unix socket in a fresh temporary folder.
 * Images and injected failures take the same path: both become one byte string that starts with
 * two int32, sent again on a new connection about every 20 ms until the caller's predicate says
 * the capture is over or the time runs out. The object must exist before the device is first
 * listed, since its constructor sets the variable that names the socket.
 */
#include "dispositivo_virtual.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

namespace teste {

DispositivoVirtual::DispositivoVirtual() {
    char modelo[] = "/tmp/vestrio-leitor-XXXXXX";
    // mkdtemp writes the folder's real name over the Xs, so the template has to be a writable
    // array.
    pasta_ = mkdtemp(modelo);
    socket_ = pasta_ / "leitor.sock";
    setenv("FP_VIRTUAL_IMAGE", socket_.c_str(), 1);
}

DispositivoVirtual::~DispositivoVirtual() {
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

namespace {

// One connection that writes everything; false when the device does not listen (yet) or hung up.
bool enviarUmaVez(const std::string& socketPath, const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    std::strncpy(end.sun_path, socketPath.c_str(), sizeof end.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&end), sizeof end) == 0;
    for (size_t enviado = 0; ok && enviado < bytes.size();) {
        // MSG_NOSIGNAL turns a device that hung up into a failed send; a SIGPIPE would end the
        // whole test process. A send may also take only part of the bytes, hence the loop.
        const ssize_t n = send(fd, bytes.data() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) enviado += size_t(n);
    }
    close(fd);
    return ok;
}

std::string cabecalho(std::int32_t a, std::int32_t b) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &a, 4);
    std::memcpy(s.data() + 4, &b, 4);
    return s;
}

}  // namespace

bool DispositivoVirtual::enviarRepetindo(const std::string& bytes, const std::function<bool()>& esperando,
                                         std::chrono::seconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        if (!esperando()) return true;
        // The result is ignored on purpose: bytes that were written may still be dropped by the
        // device, so only `esperando()` tells success.
        enviarUmaVez(socket_.string(), bytes);
        // Soon again: libfprint counts the time a capture waits as the reader's working time, and a
        // reader that works too long is refused as too hot for minutes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The capture may have ended during the last pause, after the loop's last look.
    return !esperando();
}

bool DispositivoVirtual::entregar(const plataforma::ImagemCinza& imagem,
                                  const std::function<bool()>& esperando, std::chrono::seconds limite) {
    std::string bytes = cabecalho(imagem.largura, imagem.altura);
    bytes.append(imagem.pixels.begin(), imagem.pixels.end());
    return enviarRepetindo(bytes, esperando, limite);
}

bool DispositivoVirtual::injetar(std::int32_t tipo, std::int32_t codigo,
                                 const std::function<bool()>& esperando, std::chrono::seconds limite) {
    return enviarRepetindo(cabecalho(tipo, codigo), esperando, limite);
}

std::string semAvisosDoDispositivoVirtual(const std::string& erros) {
    // The CRITICAL alternative names one assertion, so other criticals stay in the output.
    static const std::regex avisos(
        R"(\n?\(process:[0-9]+\): libfprint-)"
        R"((virtual_image-WARNING|image_device-CRITICAL \*\*: [0-9:.]+: fpi_image_device_image_captured: )"
        R"(assertion 'priv->state == FPI_IMAGE_DEVICE_STATE_CAPTURE' failed))"
        R"([^\n]*\n)");
    return std::regex_replace(erros, avisos, "");
}

}  // namespace teste
