// Windows: token elevation, the shell's "runas" relaunch, the console of a GUI-subsystem process and
// the information message box.
#include "plataforma/processo.hpp"

#include <windows.h>
// The headers below need the declarations of windows.h.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwctype>

#include "plataforma/comum/linha_de_comando.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// Whether the process's window station is one a user sees (the interactive one, WinSta0).
bool estacaoVisivel() {
    USEROBJECTFLAGS flags{};
    return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags), nullptr) &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

// A kernel32 procedure looked up by name on first use, from the system directory's kernel32.dll.
template <class Assinatura>
Assinatura procedimentoKernel32(const char* nome) {
    static HMODULE modulo = LoadLibraryExW(L"kernel32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (modulo == nullptr) return nullptr;
    return reinterpret_cast<Assinatura>(reinterpret_cast<void*>(GetProcAddress(modulo, nome)));
}

std::wstring minusculas(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// The name of the program that started this one (its parent process), or empty.
std::wstring programaPai() {
    const Alca foto(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!foto.aberta()) return {};
    const DWORD eu = GetCurrentProcessId();
    DWORD pai = 0;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(foto.get(), &e); ok; ok = Process32NextW(foto.get(), &e)) {
        if (e.th32ProcessID == eu) pai = e.th32ParentProcessID;
    }
    std::wstring nome;
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(foto.get(), &e); ok && pai != 0; ok = Process32NextW(foto.get(), &e)) {
        if (e.th32ProcessID == pai) nome = e.szExeFile;
    }
    return nome;
}

// True when the parent gave this stream a file, pipe or console handle of its own.
bool fluxoLigado(FILE* fluxo) {
    const int fd = _fileno(fluxo);
    return fd >= 0 && _get_osfhandle(fd) >= 0;
}

// Points a C stream at the console unless the parent already gave the process a handle for it.
void ligarAoConsole(FILE* fluxo, const char* dispositivo, const char* modo) {
    if (fluxoLigado(fluxo)) return;
    FILE* ignorado = nullptr;
    freopen_s(&ignorado, dispositivo, modo, fluxo);
}

class ProcessoWindows final : public Processo {
  public:
    bool iniciadoComoServico() override { return minusculas(programaPai()) == L"services.exe"; }

    bool elevado() override {
        TOKEN_ELEVATION elevacao{};
        DWORD devolvidos = 0;
        const HANDLE tokenDoProcesso = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
        if (!GetTokenInformation(tokenDoProcesso, TokenElevation, &elevacao, sizeof elevacao, &devolvidos)) {
            return false;
        }
        return devolvidos == 4 && elevacao.TokenIsElevated != 0;
    }

    nucleo::Status relancarComoAdministrador(const std::vector<std::string>& args) override {
        auto exe = caminhoDoExecutavel();
        if (!exe) return nucleo::falha(exe.error());
        std::wstring pasta(MAX_PATH, L'\0');
        const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(pasta.size()), pasta.data());
        pasta.resize(n < pasta.size() ? n : 0);
        const std::wstring parametros = amplo(juntarArgs(args));
        const auto r =
            reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"runas", exe->c_str(), parametros.c_str(),
                                                    pasta.empty() ? nullptr : pasta.c_str(), SW_SHOWNORMAL));
        if (r > 32) return {};
        return nucleo::falha(erroWindows(GetLastError()));
    }

    bool temConsole() override {
        using GetConsoleWindowFn = HWND(WINAPI*)();
        static auto f = procedimentoKernel32<GetConsoleWindowFn>("GetConsoleWindow");
        // A GUI-subsystem process started from a terminal shares that terminal once it attaches to it.
        if (f != nullptr && f() == nullptr) AttachConsole(ATTACH_PARENT_PROCESS);
        return f != nullptr && f() != nullptr;
    }

    bool abertoPorDuploClique() override {
        using GetConsoleProcessListFn = DWORD(WINAPI*)(LPDWORD, DWORD);
        static auto f = procedimentoKernel32<GetConsoleProcessListFn>("GetConsoleProcessList");
        DWORD ids[4];
        return f != nullptr && f(ids, 4) == 1;
    }

    // The parent's console when it has one; otherwise, unless the output already goes to a file or
    // pipe, a console of the process's own (the elevated copy started through "runas" has none).
    void prepararConsole() override {
        const bool console = GetConsoleWindow() != nullptr || AttachConsole(ATTACH_PARENT_PROCESS) ||
                             (!fluxoLigado(stdout) && AllocConsole());
        if (console) {
            SetConsoleOutputCP(CP_UTF8);
            SetConsoleCP(CP_UTF8);
        }
        ligarAoConsole(stdout, "CONOUT$", "w");
        ligarAoConsole(stderr, "CONOUT$", "w");
        ligarAoConsole(stdin, "CONIN$", "r");
        // Whole lines reach the console in one write, so that a character of several UTF-8 bytes is
        // never split; writers flush at the end of each message.
        for (FILE* f : {stdout, stderr}) {
            _setmode(_fileno(f), _O_BINARY);
            std::setvbuf(f, nullptr, _IOFBF, 1 << 14);
        }
    }

    // Only on a desktop someone sees: a box on the hidden desktop of session 0 (a program run by the
    // installer or the service manager) would wait forever for a click, and its caller with it.
    void mensagem(const std::string& titulo, const std::string& texto) override {
        if (!estacaoVisivel()) return;
        MessageBoxW(nullptr, amplo(texto).c_str(), amplo(titulo).c_str(), MB_ICONINFORMATION);
    }
};

}  // namespace

Processo& processoAtual() {
    static ProcessoWindows p;
    return p;
}

// The Windows heap and SChannel need no process-wide setting.
void prepararProcesso() {}

std::vector<std::string> argumentosDoProcesso(int, char**) {
    int n = 0;
    const AlcaLocal<LPWSTR*> lista(CommandLineToArgvW(GetCommandLineW(), &n));
    std::vector<std::string> r;
    for (int i = 1; lista.aberta() && i < n; ++i)
        r.push_back(estreito(lista.get()[i]));
    return r;
}

nucleo::Resultado<std::filesystem::path> caminhoDoExecutavel() {
    std::wstring caminho(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
        if (n == 0) return nucleo::falha(erroWindows(GetLastError()));
        if (n < caminho.size()) {
            caminho.resize(n);
            return std::filesystem::path(caminho);
        }
        caminho.resize(caminho.size() * 2);
    }
}

}  // namespace plataforma
