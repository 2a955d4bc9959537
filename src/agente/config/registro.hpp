// The service's log file "conector.log" in the data folder, readable by every local user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace agente {

// A log larger than this is moved aside when the service starts.
inline constexpr std::uintmax_t limiteRotacaoLog = 5 * 1024 * 1024;
// While the service runs, the log is moved aside as soon as it grows past this.
inline constexpr std::uintmax_t limiteLogEmUso = 10 * 1024 * 1024;

std::filesystem::path caminhoLog();

// The end of the log, at most `limite` bytes: from the first whole line on when the file is longer.
// Nothing when the file cannot be opened (no log yet, or no right to read it).
std::optional<std::string> finalDoLog(std::uintmax_t limite);

// Creates and protects the data folder, moves a large log aside and points the process log at the
// file, which is moved aside again whenever it grows past `limiteLogEmUso`; under systemd the lines
// also go to the error stream, which the journal keeps. Never fails: whatever cannot be done leaves
// the log where it was.
void prepararLog();

}  // namespace agente
