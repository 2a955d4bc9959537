// A winbio.dll for tests, never shipped: placed in the system directory of a Wine prefix, it plays one
// or more fingerprint readers for the real executable. VESTRIO_TESTE_WINBIO names a folder where a
// capture waits for "amostra-<unit>.bir" (consumed when read) or "falha.txt" ("<HRESULT> <reject detail>",
// both hexadecimal); VESTRIO_TESTE_WINBIO_UNIDADES the number of units (default 1). A service started by
// the service manager does not get the test's environment: without the variable the folder is
// "%ProgramData%\vestrio-leitor-teste". "modo.txt" in the folder makes every unit play a reader of
// real PCs that fails where our stand-in would not:
//   recusa-imagem  a driver that does not capture for applications: its units do not report the sensor
//                  capability, and a capture fails at once with E_NOTIMPL;
//   sensor-seguro  the built-in sensor of a PC with Enhanced Sign-in Security: its units report a secure
//                  sensor, and a capture from the system pool fails at once with WINBIO_E_INVALID_OPERATION;
//   foco           the framework's focus rule: a capture gets the finger only while this process holds
//                  the focus (WinBioAcquireFocus); without it the capture waits until cancelled.
#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kTamanhoUnidade = 2588;
constexpr std::uint32_t kCancelada = 0x80098004;
std::atomic<bool> cancelada{false};
std::atomic<bool> comFoco{false};

// How the units behave: the capabilities they report, what a capture answers at once (zero: it waits
// for the test's files), and whether the finger goes only to the holder of the focus.
struct Modo {
    std::uint32_t capacidades;
    HRESULT captura;
    bool exigeFoco;
};
constexpr Modo kLeitorComum{0x1, S_OK, false};                               // WINBIO_CAPABILITY_SENSOR
constexpr Modo kRecusaImagem{0xE, static_cast<HRESULT>(0x80004001), false};  // E_NOTIMPL
constexpr Modo kSensorSeguro{0x101, static_cast<HRESULT>(0x8009802C),
                             false};  // SECURE_SENSOR, INVALID_OPERATION
constexpr Modo kExigeFoco{0x1, S_OK, true};

std::wstring variavel(const wchar_t* nome) {
    wchar_t v[1024];
    const DWORD n = GetEnvironmentVariableW(nome, v, 1024);
    return n > 0 && n < 1024 ? std::wstring(v, n) : std::wstring();
}

void texto(std::uint8_t* destino, const std::wstring& s) {
    std::memcpy(destino, s.data(), s.size() * sizeof(wchar_t));
}

bool lerArquivo(const std::wstring& caminho, std::string& conteudo) {
    FILE* f = _wfopen(caminho.c_str(), L"rb");
    if (f == nullptr) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        conteudo.append(buf, n);
    std::fclose(f);
    return true;
}

std::wstring pastaDoLeitor() {
    const std::wstring pasta = variavel(L"VESTRIO_TESTE_WINBIO");
    return pasta.empty() ? variavel(L"ProgramData") + L"\\vestrio-leitor-teste" : pasta;
}

Modo modo() {
    std::string nome;
    if (!lerArquivo(pastaDoLeitor() + L"\\modo.txt", nome)) return kLeitorComum;
    while (!nome.empty() && std::isspace(static_cast<unsigned char>(nome.back())))
        nome.pop_back();
    if (nome == "recusa-imagem") return kRecusaImagem;
    if (nome == "sensor-seguro") return kSensorSeguro;
    if (nome == "foco") return kExigeFoco;
    return kLeitorComum;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI WinBioEnumBiometricUnits(ULONG, void** unidades, SIZE_T* quantidade) {
    const std::wstring v = variavel(L"VESTRIO_TESTE_WINBIO_UNIDADES");
    const int n = v.empty() ? 1 : std::wcstol(v.c_str(), nullptr, 10);
    const std::uint32_t capacidades = modo().capacidades;
    auto* u = static_cast<std::uint8_t*>(std::calloc(size_t(n), kTamanhoUnidade));
    for (int i = 0; i < n; ++i) {
        std::uint8_t* e = u + size_t(i) * kTamanhoUnidade;
        const std::uint32_t id = std::uint32_t(i + 1);
        const std::wstring num = std::to_wstring(id);
        const std::uint32_t pool = 1, fator = 8;  // WINBIO_POOL_SYSTEM, WINBIO_TYPE_FINGERPRINT
        std::memcpy(e, &id, 4);
        std::memcpy(e + 4, &pool, 4);
        std::memcpy(e + 8, &fator, 4);
        std::memcpy(e + 16, &capacidades, 4);
        texto(e + 20, L"USB\\VID_0000&PID_000" + num + L"\\" + num);
        texto(e + 532, L"Leitor de teste n\u00FAmero " + num);
        texto(e + 1044, L"Vestrio Testes");
        texto(e + 1556, L"Leitor " + num);
    }
    *unidades = u;
    *quantidade = SIZE_T(n);
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioFree(void* memoria) {
    std::free(memoria);
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    WinBioOpenSession(ULONG, ULONG, ULONG, ULONG*, SIZE_T, GUID*, ULONG* sessao) {
    cancelada = false;
    *sessao = 1;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioCloseSession(ULONG) {
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioAcquireFocus() {
    comFoco = true;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioReleaseFocus() {
    comFoco = false;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    WinBioCaptureSample(ULONG, UCHAR, UCHAR, ULONG* unidade, void** amostra, SIZE_T* tamanho, ULONG* motivo) {
    const Modo m = modo();
    if (const HRESULT recusa = m.captura; recusa != S_OK) {
        *unidade = 1;
        *motivo = 0;
        return recusa;
    }
    const std::wstring pasta = pastaDoLeitor();
    const int unidades = 8;
    for (int espera = 0; espera < 6000 && !cancelada; ++espera) {
        if (m.exigeFoco && !comFoco) {
            Sleep(20);
            continue;
        }
        std::string conteudo;
        if (lerArquivo(pasta + L"\\falha.txt", conteudo)) {
            unsigned long codigo = 0, detalhe = 0;
            std::sscanf(conteudo.c_str(), "%lx %lx", &codigo, &detalhe);
            *unidade = 1;
            *motivo = detalhe;
            return static_cast<HRESULT>(codigo);
        }
        for (int u = 1; u <= unidades; ++u) {
            const std::wstring arquivo = pasta + L"\\amostra-" + std::to_wstring(u) + L".bir";
            if (!lerArquivo(arquivo, conteudo)) continue;
            DeleteFileW(arquivo.c_str());
            *unidade = ULONG(u);
            *amostra = std::malloc(conteudo.size());
            std::memcpy(*amostra, conteudo.data(), conteudo.size());
            *tamanho = conteudo.size();
            return S_OK;
        }
        Sleep(20);
    }
    return static_cast<HRESULT>(kCancelada);
}

__declspec(dllexport) HRESULT WINAPI WinBioCancel(ULONG) {
    cancelada = true;
    return S_OK;
}
}
