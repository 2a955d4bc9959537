/*
 * Looks from a file up to the root for the first level that an account other than root could
 * change, judging by owner and mode bits. The path is resolved first, then climbed with a lookup
 * passed in as a function. An empty optional means no such level was found; a failed lookup is an
 * error, never an empty result.
 */
#include "plataforma/local_protegido.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/local_protegido.hpp"

namespace plataforma {

bool alteravelPorOutros(const DonoEModo& d) {
    // Owner 0 with mode 0755 gives false; 0775, or owner 1000 with any mode, gives true.
    return d.dono != 0 || (d.modo & (S_IWGRP | S_IWOTH)) != 0;
}

nucleo::Resultado<std::optional<std::filesystem::path>> primeiroAlteravel(
    const std::filesystem::path& arquivo,
    const std::function<nucleo::Resultado<DonoEModo>(const std::filesystem::path&)>& consultar) {
    for (std::filesystem::path p = arquivo;; p = p.parent_path()) {
        const auto d = consultar(p);
        if (!d) return nucleo::falha(d.error());
        if (alteravelPorOutros(*d)) return std::optional<std::filesystem::path>(p);
        // Tested after the check, so the root is examined too; its parent is itself, and the climb
        // would otherwise never end.
        if (p == p.root_path() || !p.has_relative_path()) return std::optional<std::filesystem::path>();
    }
}

nucleo::Resultado<std::optional<std::filesystem::path>> caminhoAlteravelPorOutros(
    const std::filesystem::path& arquivo) {
    std::error_code ec;
    // Links are resolved because lstat would report a link's own mode, 0777 on Linux.
    const std::filesystem::path real = std::filesystem::canonical(arquivo, ec);
    if (ec) return nucleo::falha(nucleo::erroF("%s: %s", textoCaminho(arquivo), ec.message()));
    return primeiroAlteravel(real, [](const std::filesystem::path& p) -> nucleo::Resultado<DonoEModo> {
        struct stat s {};
        if (lstat(p.c_str(), &s) != 0)
            return nucleo::falha(nucleo::erroF("stat %s: %s", textoCaminho(p), std::strerror(errno)));
        return DonoEModo{s.st_uid, s.st_mode};
    });
}

std::filesystem::path pastaProtegidaDeProgramas() {
    return "/usr/local/bin";
}

}  // namespace plataforma
