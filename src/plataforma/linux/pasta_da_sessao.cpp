/*
 * Chooses the folder for this session's files and builds paths in it. lugaresDaSessao gathers the
 * candidates from the environment and the system, and pastaDaSessao tries them in order, creating
 * only the last one. Since the candidates come in as an argument, the choice can be made over
 * other places than this process's own.
 */
#include "plataforma/linux/pasta_da_sessao.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/descritor.hpp"

namespace plataforma {
namespace {

// The folder as it is, the name itself and not where a link there leads.
std::optional<struct stat> situacao(const std::filesystem::path& pasta) {
    // O_PATH needs no read permission on the folder itself. With O_NOFOLLOW it opens a link as a
    // link, so fstat reports the link and the S_ISDIR tests turn it down.
    const Descritor fd(open(pasta.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat s {};
    if (!fd.aberto() || fstat(fd.fd(), &s) != 0) return std::nullopt;
    return s;
}

bool soDoUsuario(const struct stat& s) {
    // No bit may be set for group or others: 0700 passes, while 0750 leaves 050 and fails.
    return S_ISDIR(s.st_mode) && s.st_uid == geteuid() && (s.st_mode & 077) == 0;
}

}  // namespace

LugaresDaSessao lugaresDaSessao() {
    std::error_code ec;
    std::filesystem::path temporaria = std::filesystem::temp_directory_path(ec);
    if (ec) temporaria = "/tmp";
    return {.runtime = variavelAmbiente("XDG_RUNTIME_DIR"),
            .pastaEmRun = "/run/user/" + std::to_string(geteuid()),
            .pastaTemporaria = temporaria};
}

nucleo::Resultado<std::filesystem::path> pastaDaSessao(const LugaresDaSessao& lugares) {
    // A variable set to an empty text counts as not set.
    if (lugares.runtime && !lugares.runtime->empty()) return std::filesystem::path(*lugares.runtime);
    if (const auto s = situacao(lugares.pastaEmRun); s && soDoUsuario(*s)) return lugares.pastaEmRun;
    const std::filesystem::path pasta = lugares.pastaTemporaria / ("vestrio-" + std::to_string(geteuid()));
    // A folder that already exists is the usual case after the first run, so EEXIST goes on to the
    // checks below, which decide whether it may be used.
    if (mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        return nucleo::falha(nucleo::erroF("mkdir %s: %s", pasta.string(), std::strerror(errno)));
    const auto s = situacao(pasta);
    if (!s) return nucleo::falha(nucleo::erroF("stat %s: %s", pasta.string(), std::strerror(errno)));
    // Made by this user and writable by no one else; "group" and "others" without write, as mkdir's mode
    // after any umask leaves them.
    if (!S_ISDIR(s->st_mode) || s->st_uid != geteuid() || (s->st_mode & 022) != 0)
        return nucleo::falha(
            nucleo::erroF("a pasta %s, onde o Vestrio guarda os arquivos desta sessão, não é só sua (outra "
                          "conta a criou ou "
                          "pode gravar nela): apague-a (sudo rm -r %s) e abra o Vestrio de novo",
                          pasta.string(), pasta.string()));
    return pasta;
}

nucleo::Resultado<std::string> caminhoNaSessao(const std::string& nome, const std::string& sufixo) {
    const auto pasta = pastaDaSessao();
    if (!pasta) return nucleo::falha(pasta.error());
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. With one, "a\b" and ".x" give "b.x".
    return (*pasta / (nome.substr(nome.find_last_of('\\') + 1) + sufixo)).string();
}

}  // namespace plataforma
