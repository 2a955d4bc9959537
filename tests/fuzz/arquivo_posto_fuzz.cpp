// Any bytes as the content of the station file: no crash, and a document that was read writes out as
// text that reads back as the same document, since what a save writes the next start must read.
#include <cstdint>
#include <string_view>

#include "agente/config/arquivo_posto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    const auto lido =
        agente::lerArquivoPosto(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
    if (lido && agente::lerArquivoPosto(agente::escreverArquivoPosto(*lido)) != lido) __builtin_trap();
    return 0;
}
