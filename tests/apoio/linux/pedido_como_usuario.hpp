// Test support: a connection or a request to a Unix socket from another account, as a hostile local user
// would make it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace apoio {

// In a child process: becomes `uid` and connects to the Unix socket at `arquivo`. The socket, or -errno.
// Only system calls: the parent has other threads.
inline int conectarComo(const std::filesystem::path& arquivo, uid_t uid) {
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::strncpy(e.sun_path, arquivo.c_str(), sizeof e.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || setuid(uid) != 0) return -EPERM;
    if (connect(fd, reinterpret_cast<sockaddr*>(&e), sizeof e) != 0) return -errno;
    return fd;
}

// The errno that `connect` to the Unix socket at `arquivo` ends with for a process running as `uid`
// (which needs root): 0 when it connects.
inline int erroAoConectarComo(const std::filesystem::path& arquivo, uid_t uid) {
    const pid_t filho = fork();
    if (filho == 0) {
        const int fd = conectarComo(arquivo, uid);
        _exit(fd < 0 ? -fd : 0);
    }
    int situacao = 0;
    waitpid(filho, &situacao, 0);
    return WIFEXITED(situacao) ? WEXITSTATUS(situacao) : -1;
}

// What the Unix socket at `arquivo` answers to `pedido` sent by a child process running as `uid` (which
// needs root), read until the socket closes.
inline std::string pedidoComoUsuario(
    const std::filesystem::path& arquivo, uid_t uid,
    std::string_view pedido = "GET /estado HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") {
    int tubo[2];
    if (pipe(tubo) != 0) return "pipe falhou";
    const pid_t filho = fork();
    if (filho == 0) {
        close(tubo[0]);
        const int fd = conectarComo(arquivo, uid);
        if (fd < 0) _exit(1);
        // What the server answers is read even when it stopped reading the request halfway.
        (void)!send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL);
        char b[512];
        for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;)
            if (write(tubo[1], b, static_cast<size_t>(n)) < 0) _exit(1);
        _exit(0);
    }
    close(tubo[1]);
    std::string tudo;
    char b[512];
    for (ssize_t n; (n = read(tubo[0], b, sizeof b)) > 0;)
        tudo.append(b, static_cast<size_t>(n));
    close(tubo[0]);
    int situacao = 0;
    waitpid(filho, &situacao, 0);
    return tudo;
}

}  // namespace apoio
