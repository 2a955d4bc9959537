// Windows: explorer.exe from the Windows folder hands an address to the default browser; notepad.exe
// from the system folder shows a text file. Each gets its one argument and is not waited for.
#include "plataforma/navegador.hpp"

#include <windows.h>

#include "nucleo/formatacao.hpp"
#include "plataforma/comum/linha_de_comando.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

using PastaDoWindows = UINT(WINAPI*)(LPWSTR, UINT);

nucleo::Status iniciar(PastaDoWindows pastaDoPrograma, const std::string& programa,
                       const std::string& argumento) {
    wchar_t pasta[MAX_PATH];
    const UINT n = pastaDoPrograma(pasta, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nucleo::falha(erroWindows(GetLastError()));
    const std::wstring caminho = std::wstring(pasta, n) + L"\\" + amplo(programa);
    std::wstring comando = amplo(juntarArgs({programa, argumento}));
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(caminho.c_str(), comando.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &inicio, &pi))
        return nucleo::falha(nucleo::erroF("%s: %w", programa, erroWindows(GetLastError())));
    const Alca processo(pi.hProcess), linhaPrincipal(pi.hThread);
    return {};
}

}  // namespace

nucleo::Status abrirEndereco(const std::string& endereco) {
    return iniciar(GetWindowsDirectoryW, "explorer.exe", endereco);
}

nucleo::Status abrirArquivoDeTexto(const std::filesystem::path& arquivo) {
    return iniciar(GetSystemDirectoryW, "notepad.exe", estreito(arquivo.wstring()));
}

}  // namespace plataforma
