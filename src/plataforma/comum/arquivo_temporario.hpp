// The temporary file a replacing write puts beside its target before renaming it over the target, and
// the clean-up of those that a writer killed before its rename left behind, and the check that the target
// may be replaced.
#pragma once

#include <filesystem>

#include "nucleo/erro.hpp"

namespace plataforma {

// "<caminho>.<8 hexadecimal digits>.tmp", a new random name on each call.
std::filesystem::path caminhoTemporario(const std::filesystem::path& caminho);

// Removes the temporaries of `caminho` (the names caminhoTemporario gives) that were last modified more
// than a minute ago: a writer that is at work right now keeps its own. Failures are ignored: a leftover
// that cannot be removed now is tried again on the next write.
void removerTemporariosAbandonados(const std::filesystem::path& caminho);

// Whether the rename may take `caminho`: fails (NaoEArquivoComum) when a device, a pipe or a socket
// holds the name, which a replacing write never takes.
nucleo::Status conferirSubstituivel(const std::filesystem::path& caminho);

}  // namespace plataforma
