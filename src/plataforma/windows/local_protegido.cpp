#include "plataforma/local_protegido.hpp"

#include <windows.h>
// The headers below need the declarations of windows.h.
#include <aclapi.h>
#include <lm.h>
#include <sddl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/windows/local_protegido.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// What lets an account replace the file, plant a file (a library) beside it, or give itself those
// rights. Further up, only what lets it rename or delete the folder that holds the rest, or change the
// folder's list: adding new files or folders there (as every user may on C:\) replaces nothing.
constexpr ACCESS_MASK kDireitosPerto = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                       WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
constexpr ACCESS_MASK kDireitosAcima = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

struct LiberarLocal {
    void operator()(void* p) const { LocalFree(p); }
};
using SidLocal = std::unique_ptr<void, LiberarLocal>;

SidLocal sidDeTexto(const wchar_t* texto) {
    PSID s = nullptr;
    ConvertStringSidToSidW(texto, &s);
    return SidLocal(s);
}

struct Conta {
    std::wstring dominio;
    std::wstring nome;
    SID_NAME_USE tipo{};
};

std::optional<Conta> contaDoSid(PSID sidDaConta) {
    Conta c{std::wstring(256, L'\0'), std::wstring(256, L'\0')};
    DWORD tamanhoNome = 256, tamanhoDominio = 256;
    if (!LookupAccountSidW(nullptr, sidDaConta, c.nome.data(), &tamanhoNome, c.dominio.data(),
                           &tamanhoDominio, &c.tipo))
        return std::nullopt;
    c.nome.resize(tamanhoNome);
    c.dominio.resize(tamanhoDominio);
    return c;
}

// A user account (not a group nor a well-known account) that belongs to the local Administrators group,
// directly or through another group: an administrator's own folders name the administrator, not the
// group.
bool membroDosAdministradores(PSID sidDaConta) {
    static const std::wstring grupo = [] {
        const SidLocal administradores = sidDeTexto(L"S-1-5-32-544");
        const auto c = administradores ? contaDoSid(administradores.get()) : std::nullopt;
        return c ? c->nome : std::wstring();
    }();
    const auto conta = contaDoSid(sidDaConta);
    if (grupo.empty() || !conta || conta->tipo != SidTypeUser) return false;
    const std::wstring usuario = conta->dominio.empty() ? conta->nome : conta->dominio + L"\\" + conta->nome;
    LPBYTE grupos = nullptr;
    DWORD lidos = 0, total = 0;
    if (NetUserGetLocalGroups(nullptr, usuario.c_str(), 0, LG_INCLUDE_INDIRECT, &grupos, MAX_PREFERRED_LENGTH,
                              &lidos, &total) != NERR_Success)
        return false;
    const std::unique_ptr<void, decltype(&NetApiBufferFree)> liberar(grupos, &NetApiBufferFree);
    const auto* lista = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(grupos);
    for (DWORD i = 0; i < lidos; ++i)
        if (_wcsicmp(lista[i].lgrui0_name, grupo.c_str()) == 0) return true;
    return false;
}

// SYSTEM, Administrators, TrustedInstaller, CREATOR OWNER, and the administrators' own accounts.
bool contaDosAdministradores(PSID conta) {
    static const std::array<SidLocal, 4> contas = {
        sidDeTexto(L"S-1-5-18"), sidDeTexto(L"S-1-5-32-544"),
        sidDeTexto(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"),
        sidDeTexto(L"S-1-3-0")};
    for (const SidLocal& c : contas)
        if (c && EqualSid(conta, c.get())) return true;
    return membroDosAdministradores(conta);
}

}  // namespace

bool descritorPermiteAlterar(PSECURITY_DESCRIPTOR descritor, bool acimaDaPasta) {
    BOOL presente = FALSE, padrao = FALSE;
    PACL lista = nullptr;
    if (!GetSecurityDescriptorDacl(descritor, &presente, &lista, &padrao)) return true;
    if (!presente || lista == nullptr) return true;
    const ACCESS_MASK direitos = acimaDaPasta ? kDireitosAcima : kDireitosPerto;
    for (DWORD i = 0; i < lista->AceCount; ++i) {
        void* entrada = nullptr;
        if (!GetAce(lista, i, &entrada)) return true;
        const auto* cabecalho = static_cast<const ACE_HEADER*>(entrada);
        if (cabecalho->AceType != ACCESS_ALLOWED_ACE_TYPE || (cabecalho->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        auto* permissao = static_cast<ACCESS_ALLOWED_ACE*>(entrada);
        if ((permissao->Mask & direitos) != 0 &&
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
        if (descritorPermiteAlterar(descritor, p != real && p != real.parent_path()))
            return std::optional<std::filesystem::path>(p);
        if (p == p.root_path() || !p.has_relative_path()) return std::optional<std::filesystem::path>();
    }
}

std::filesystem::path pastaProtegidaDeProgramas() {
    const auto programas = variavelAmbiente("ProgramFiles");
    return programas && !programas->empty() ? caminhoDeTexto(*programas) : "C:\\Program Files";
}

}  // namespace plataforma
