// Windows: the system's data protection in machine scope, without entropy or description.
#include "plataforma/segredo.hpp"

#include <windows.h>
// The headers below need the declarations of windows.h.
#include <dpapi.h>

#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// Copies a buffer that the system allocated into memory of the program, and frees the system's copy.
std::vector<std::uint8_t> copiarELiberar(DWORD tamanho, BYTE* buffer) {
    const AlcaLocal<BYTE*> doSistema(buffer);
    return std::vector<std::uint8_t>(buffer, buffer + tamanho);
}

DATA_BLOB blobDe(std::span<const std::uint8_t> dados) {
    DATA_BLOB b{};
    b.cbData = static_cast<DWORD>(dados.size());
    b.pbData = dados.empty() ? nullptr : const_cast<BYTE*>(dados.data());
    return b;
}

}  // namespace

nucleo::Resultado<std::vector<std::uint8_t>> protegerSegredo(std::span<const std::uint8_t> dados,
                                                             const std::filesystem::path&) {
    DATA_BLOB entrada = blobDe(dados);
    DATA_BLOB saida{};
    if (!CryptProtectData(&entrada, nullptr, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &saida)) {
        return nucleo::falha(erroWindows(GetLastError()));
    }
    return copiarELiberar(saida.cbData, saida.pbData);
}

nucleo::Resultado<std::vector<std::uint8_t>> abrirSegredo(std::span<const std::uint8_t> dados,
                                                          const std::filesystem::path&) {
    DATA_BLOB entrada = blobDe(dados);
    DATA_BLOB saida{};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &saida)) {
        return nucleo::falha(erroWindows(GetLastError()));
    }
    return copiarELiberar(saida.cbData, saida.pbData);
}

}  // namespace plataforma
