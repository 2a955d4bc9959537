/*
 * Builds two readable strings, one giving the running Windows version and architecture, the other
 * the file version of the biometric library. The first asks ntdll and the native system
 * information; the second reads the version record of winbio.dll in the system directory. Neither
 * reports an error: a failed version lookup becomes fixed wording in the returned text.
 */
#include "plataforma/versoes_sistema.hpp"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// GetVersionEx answers what the manifest declares; ntdll's RtlGetVersion answers the real version.
using RtlGetVersionF = LONG(WINAPI*)(OSVERSIONINFOW*);

// "a.b.c.d" of a file's fixed version record; empty when the file has none.
std::string versaoDoArquivo(const std::wstring& caminho) {
    DWORD alca = 0;
    const DWORD tamanho = GetFileVersionInfoSizeW(caminho.c_str(), &alca);
    if (tamanho == 0) return {};
    std::vector<std::uint8_t> dados(tamanho);
    if (!GetFileVersionInfoW(caminho.c_str(), 0, tamanho, dados.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT tamanhoInfo = 0;
    if (!VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void**>(&info), &tamanhoInfo) ||
        info == nullptr || tamanhoInfo < sizeof(VS_FIXEDFILEINFO))
        return {};
    // Each 32-bit half packs two 16-bit numbers, high word first: MS 0x000A0000 and LS 0x585D0001
    // give "10.0.22621.1". info points into dados, so it is read while the vector lives.
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

// On success n excludes the terminator; when the buffer is too small it is the size needed, so n
// >= MAX_PATH also yields an empty path.
std::wstring pastaDoSistema() {
    wchar_t pasta[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(pasta, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(pasta, n);
}

}  // namespace

std::string versaoDoSistema() {
    OSVERSIONINFOW v{};
    // RtlGetVersion reads this size to know which structure it was given, so it is set before the
    // call.
    v.dwOSVersionInfoSize = sizeof v;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtl = ntdll == nullptr ? nullptr
                                      : reinterpret_cast<RtlGetVersionF>(
                                            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (rtl == nullptr || rtl(&v) != 0) return "Windows de versão desconhecida";
    SYSTEM_INFO s{};
    // Reports x64 to a 32-bit process on x64 Windows too, where GetSystemInfo would answer x86.
    GetNativeSystemInfo(&s);
    const char* arquitetura = s.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64   ? "x64"
                              : s.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ? "ARM64"
                                                                                         : "x86";
    return "Windows " + std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
           std::to_string(v.dwBuildNumber) + " (" + arquitetura + ")";
}

std::string versaoDaBiometria() {
    const std::string versao = versaoDoArquivo(pastaDoSistema() + L"\\winbio.dll");
    return "Windows Biometric Framework (winbio.dll " +
           (versao.empty() ? std::string("sem versão legível") : versao) + ")";
}

}  // namespace plataforma
