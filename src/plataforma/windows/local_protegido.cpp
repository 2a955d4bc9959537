#include "plataforma/local_protegido.hpp"

#include <windows.h>
// The headers below need the declarations of windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <array>
#include <memory>
#include <string>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/windows/local_protegido.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// The rights that let an account replace a file or what a folder holds, or give itself those rights.
constexpr ACCESS_MASK kDireitosDeAlterar = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD |
                                           WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct LiberarLocal {
    void operator()(void* p) const { LocalFree(p); }
};
using SidLocal = std::unique_ptr<void, LiberarLocal>;

SidLocal sid(const wchar_t* texto) {
    PSID s = nullptr;
    ConvertStringSidToSidW(texto, &s);
    return SidLocal(s);
}

// SYSTEM, Administrators, TrustedInstaller and CREATOR OWNER.
bool contaDosAdministradores(PSID conta) {
    static const std::array<SidLocal, 4> contas = {
        sid(L"S-1-5-18"), sid(L"S-1-5-32-544"),
        sid(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"), sid(L"S-1-3-0")};
    for (const SidLocal& c : contas)
        if (c && EqualSid(conta, c.get())) return true;
    return false;
}

}  // namespace

bool descritorPermiteAlterar(PSECURITY_DESCRIPTOR descritor) {
    BOOL presente = FALSE, padrao = FALSE;
    PACL lista = nullptr;
    if (!GetSecurityDescriptorDacl(descritor, &presente, &lista, &padrao)) return true;
    if (!presente || lista == nullptr) return true;
    for (DWORD i = 0; i < lista->AceCount; ++i) {
        void* entrada = nullptr;
        if (!GetAce(lista, i, &entrada)) return true;
        const auto* cabecalho = static_cast<const ACE_HEADER*>(entrada);
        if (cabecalho->AceType != ACCESS_ALLOWED_ACE_TYPE || (cabecalho->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        auto* permissao = static_cast<ACCESS_ALLOWED_ACE*>(entrada);
        if ((permissao->Mask & kDireitosDeAlterar) != 0 &&
            !contaDosAdministradores(reinterpret_cast<PSID>(&permissao->SidStart)))
            return true;
    }
    return false;
}

nucleo::Resultado<std::optional<std::filesystem::path>> caminhoAlteravelPorOutros(
    const std::filesystem::path& arquivo) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(arquivo, ec);
    if (ec) return nucleo::falha(nucleo::erroF("%s: %s", textoCaminho(arquivo), ec.message()));
    for (std::filesystem::path p = real;; p = p.parent_path()) {
        PSECURITY_DESCRIPTOR descritor = nullptr;
        std::wstring nome = p.wstring();
        const DWORD r = GetNamedSecurityInfoW(nome.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, nullptr, nullptr, &descritor);
        if (r != ERROR_SUCCESS)
            return nucleo::falha(nucleo::erroF("%s: %w", textoCaminho(p), erroWindows(r)));
        const std::unique_ptr<void, LiberarLocal> liberar(descritor);
        if (descritorPermiteAlterar(descritor)) return std::optional<std::filesystem::path>(p);
        if (p == p.root_path() || !p.has_relative_path()) return std::optional<std::filesystem::path>();
    }
}

std::filesystem::path pastaProtegidaDeProgramas() {
    const auto programas = variavelAmbiente("ProgramFiles");
    return programas && !programas->empty() ? caminhoDeTexto(*programas) : "C:\\Program Files";
}

}  // namespace plataforma
