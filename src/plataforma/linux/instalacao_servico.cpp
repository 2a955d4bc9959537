// Linux: a systemd unit written to the system's unit folder, enabled and started with systemctl.
#include "plataforma/instalacao_servico.hpp"

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/lancar.hpp"
#include "plataforma/linux/unidade_systemd.hpp"

namespace plataforma {
namespace {

const std::filesystem::path kPastaUnidades = "/etc/systemd/system";

std::filesystem::path caminhoUnidade(const DefinicaoServico& d) {
    return kPastaUnidades / (d.nome + ".service");
}

// Runs systemctl with the given arguments (no shell involved) and waits for it.
nucleo::Status systemctl(std::vector<std::string> args) {
    // lancarPrograma runs argumentos[0], so the program name goes in front; the error text below
    // starts at index 1 to leave it out.
    args.insert(args.begin(), "systemctl");
    const auto pid = lancarPrograma(args);
    if (!pid) return nucleo::falha(pid.error());
    const int estado = esperarTermino(*pid);
    // A child ended by a signal has no exit code and is reported as -1. If {"enable", "x.service"}
    // exits with 5, the message reads "systemctl enable x.service terminou com código 5".
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        std::string chamada;
        for (size_t i = 1; i < args.size(); ++i)
            chamada += " " + args[i];
        return nucleo::falha(nucleo::erroF("systemctl%s terminou com código %d", chamada,
                                           WIFEXITED(estado) ? WEXITSTATUS(estado) : -1));
    }
    return {};
}

nucleo::Status systemdEmExecucao() {
    // systemd creates this folder when it runs as the init system, so a machine that merely has
    // systemctl installed is turned down before anything is written or removed.
    if (std::filesystem::exists("/run/systemd/system")) return {};
    return nucleo::falha(nucleo::Erro("o systemd não está em execução neste computador"));
}

}  // namespace

nucleo::Status instalarServico(const DefinicaoServico& d, const std::filesystem::path& exe) {
    if (auto r = systemdEmExecucao(); !r) {
        return nucleo::falha(nucleo::erroF("abrir o gerenciador de serviços (systemd): %w", r.error()));
    }
    const std::filesystem::path unidade = caminhoUnidade(d);
    {
        // The inner block closes the file before systemctl runs, so daemon-reload reads the whole
        // unit. An existing unit is overwritten.
        std::ofstream arquivo(unidade, std::ios::binary | std::ios::trunc);
        arquivo << textoUnidadeSystemd(d, textoCaminho(exe));
        // A failed open or write leaves the stream in a failed state, and flushing brings out
        // errors still held back by the buffer, so this one test covers all three.
        if (!arquivo.flush()) {
            return nucleo::falha(nucleo::erroF("criar o serviço: gravar %s falhou", textoCaminho(unidade)));
        }
    }
    // systemd keeps units in memory; without the reload, enable and restart could work from the
    // previous text.
    if (auto r = systemctl({"daemon-reload"}); !r)
        return nucleo::falha(nucleo::erroF("criar o serviço: %w", r.error()));
    if (auto r = systemctl({"enable", d.nome + ".service"}); !r) {
        return nucleo::falha(nucleo::erroF("criar o serviço: %w", r.error()));
    }
    // A restart also replaces a running copy of an older executable.
    if (auto r = systemctl({"restart", d.nome + ".service"}); !r) {
        return nucleo::falha(nucleo::erroF("iniciar o serviço: %w", r.error()));
    }
    return {};
}

nucleo::Status removerServico(const DefinicaoServico& d) {
    if (auto r = systemdEmExecucao(); !r) return r;
    const std::filesystem::path unidade = caminhoUnidade(d);
    // A service with no unit file counts as already removed, so a second call succeeds without
    // running systemctl.
    if (!std::filesystem::exists(unidade)) return {};
    // Stopping and disabling come before the deletion because systemctl finds the service through
    // its unit file; if this fails, the file stays and the call can be repeated.
    if (auto r = systemctl({"disable", "--now", d.nome + ".service"}); !r) return r;
    std::error_code ec;
    std::filesystem::remove(unidade, ec);
    if (ec) return nucleo::falha(nucleo::erroF("remover %s: %s", textoCaminho(unidade), ec.message()));
    // Makes systemd drop the definition it still holds of the deleted unit.
    return systemctl({"daemon-reload"});
}

}  // namespace plataforma
