// Zip archives whose files are stored as they are, without compression: enough for a few text files, and
// read by every zip tool. CRC-32 as the zip format defines it (the reflected polynomial 0xEDB88320).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/erro.hpp"
#include "nucleo/tempo.hpp"

namespace nucleo {

struct ArquivoNoZip {
    std::string nome;  // UTF-8, folders separated by "/"
    std::string conteudo;
};

std::uint32_t crc32(std::string_view dados);

// The archive's bytes, every file dated `quando` (local time, to the even second as zip keeps it). Fails
// when the archive would pass the classic format's limits (4 GiB, 65535 files); no zip64.
Resultado<std::string> montarZip(const std::vector<ArquivoNoZip>& arquivos, const HoraCivil& quando);

}  // namespace nucleo
