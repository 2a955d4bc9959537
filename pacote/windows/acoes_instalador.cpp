// The installer package's own steps, run by Windows Installer from the package's Binary table: the
// server address checked before anything changes and stored once the program is in place, the program
// folder made writable by administrators only, the trays of every session ended before the program goes,
// and the data folder removed when the administrator asks for it.
#include <windows.h>
// msi.h and msiquery.h need the declarations of windows.h; tlhelp32.h too.
#include <msi.h>
#include <msiquery.h>
#include <tlhelp32.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "agente/config/configuracao.hpp"
#include "agente/config/posto_anterior.hpp"
#include "agente/entrada/configurar.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace {

// An installer handle closed with the object.
class AlcaMsi {
  public:
    explicit AlcaMsi(MSIHANDLE h) : h_(h) {}
    ~AlcaMsi() {
        if (h_ != 0) MsiCloseHandle(h_);
    }
    AlcaMsi(const AlcaMsi&) = delete;
    AlcaMsi& operator=(const AlcaMsi&) = delete;
    MSIHANDLE get() const { return h_; }

  private:
    MSIHANDLE h_;
};

// A property of the installation in UTF-8; empty when unset. A deferred step reads what its scheduling
// left for it in "CustomActionData".
std::string propriedade(MSIHANDLE instalacao, const wchar_t* nome) {
    wchar_t vazio[1] = L"";
    DWORD n = 0;
    if (MsiGetPropertyW(instalacao, nome, vazio, &n) != ERROR_MORE_DATA) return {};
    std::wstring valor(++n, L'\0');
    if (MsiGetPropertyW(instalacao, nome, valor.data(), &n) != ERROR_SUCCESS) return {};
    valor.resize(n);
    return plataforma::estreito(valor);
}

// `texto` as the installer's formatted text shows it: brackets and braces escaped, so that none is read as
// a property or a field.
std::wstring formatoLiteral(const std::string& texto) {
    std::wstring escapado;
    for (const wchar_t c : plataforma::amplo(texto)) {
        if (c == L'[' || c == L']' || c == L'{' || c == L'}') {
            escapado += std::wstring(L"[\\") + c + L"]";
        } else {
            escapado += c;
        }
    }
    return escapado;
}

// A line for the installer: in its log, and shown in a box for an error when the installation has a user
// interface.
void informar(MSIHANDLE instalacao, INSTALLMESSAGE tipo, const std::string& texto) {
    const AlcaMsi registro(MsiCreateRecord(0));
    MsiRecordSetStringW(registro.get(), 0, formatoLiteral(texto).c_str());
    MsiProcessMessage(instalacao, tipo, registro.get());
}

UINT falhar(MSIHANDLE instalacao, const std::string& texto) {
    informar(instalacao, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), texto);
    return ERROR_INSTALL_FAILURE;
}

bool mesmoCaminho(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::wstring caminhoDoProcesso(HANDLE processo) {
    std::wstring caminho(MAX_PATH * 4, L'\0');
    DWORD n = static_cast<DWORD>(caminho.size());
    if (!QueryFullProcessImageNameW(processo, 0, caminho.data(), &n)) return {};
    caminho.resize(n);
    return caminho;
}

}  // namespace

// Immediate, before the installation changes anything: the address given in SERVIDOR, when given, must
// pass configurar's rules; it is then handed to GravarServidor.
extern "C" __declspec(dllexport) UINT __stdcall ConferirServidor(MSIHANDLE instalacao) {
    const std::string url = propriedade(instalacao, L"SERVIDOR");
    if (url.empty()) return ERROR_SUCCESS;
    if (auto r = agente::conferirServidor(url); !r) return falhar(instalacao, r.error().mensagem());
    return MsiSetPropertyW(instalacao, L"GravarServidor", plataforma::amplo(url).c_str());
}

// Deferred, as the system: the address into the station file, as configurar stores it, once the file as
// it was is kept aside for a rollback.
extern "C" __declspec(dllexport) UINT __stdcall GravarServidor(MSIHANDLE instalacao) {
    if (auto r = agente::guardarPostoAnterior(); !r)
        return falhar(instalacao, "guardar o arquivo do posto: " + r.error().mensagem());
    if (auto r = agente::gravarServidor(propriedade(instalacao, L"CustomActionData")); !r)
        return falhar(instalacao, r.error().mensagem());
    return ERROR_SUCCESS;
}

// Rollback of GravarServidor, as the system: an installation that failed after it leaves the station
// file (address and token) as it found it.
extern "C" __declspec(dllexport) UINT __stdcall DesfazerGravarServidor(MSIHANDLE instalacao) {
    if (auto r = agente::restaurarPostoAnterior(); !r)
        informar(instalacao, INSTALLMESSAGE_INFO, "restaurar o arquivo do posto: " + r.error().mensagem());
    return ERROR_SUCCESS;
}

// Commit, as the system: the installation has finished, the kept copy goes.
extern "C" __declspec(dllexport) UINT __stdcall ConfirmarGravarServidor(MSIHANDLE) {
    agente::descartarPostoAnterior();
    return ERROR_SUCCESS;
}

// Deferred, as the system: the program folder's access list replaced by one that lets administrators
// and the system write and everyone else read, whatever the folder above it allows.
extern "C" __declspec(dllexport) UINT __stdcall ProtegerPasta(MSIHANDLE instalacao) {
    const auto pasta = plataforma::caminhoDeTexto(propriedade(instalacao, L"CustomActionData"));
    if (auto r = plataforma::aplicarACL(pasta, plataforma::Protecao::pastaPrograma); !r)
        return falhar(instalacao, "proteger a pasta do programa: " + r.error().mensagem());
    return ERROR_SUCCESS;
}

// Deferred, as the system, once the service has stopped: every other process running the installed
// program (the trays of all sessions) is ended, so that none is left running a removed program and none
// holds the file being replaced. The tray keeps no state of its own, so ending it loses nothing.
extern "C" __declspec(dllexport) UINT __stdcall EncerrarBandejas(MSIHANDLE instalacao) {
    const std::wstring programa = plataforma::amplo(propriedade(instalacao, L"CustomActionData"));
    const plataforma::Alca instantaneo(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (instantaneo.get() == INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
    PROCESSENTRY32W entrada{};
    entrada.dwSize = sizeof entrada;
    for (BOOL ha = Process32FirstW(instantaneo.get(), &entrada); ha;
         ha = Process32NextW(instantaneo.get(), &entrada)) {
        if (entrada.th32ProcessID == GetCurrentProcessId()) continue;
        const plataforma::Alca processo(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                        entrada.th32ProcessID));
        if (processo.get() == nullptr || !mesmoCaminho(caminhoDoProcesso(processo.get()), programa)) continue;
        informar(instalacao, INSTALLMESSAGE_INFO,
                 "encerrando o processo " + std::to_string(entrada.th32ProcessID) + " do programa");
        if (TerminateProcess(processo.get(), 0)) WaitForSingleObject(processo.get(), 10000);
    }
    return ERROR_SUCCESS;
}

// Deferred, as the system, at a removal with LIMPAR=1: the data folder (station file, token, log) goes
// too. What cannot be deleted is reported in the log; the removal itself has succeeded by then.
extern "C" __declspec(dllexport) UINT __stdcall LimparDados(MSIHANDLE instalacao) {
    std::error_code ec;
    std::filesystem::remove_all(agente::pastaDados(), ec);
    if (ec) {
        informar(instalacao, INSTALLMESSAGE_INFO,
                 "a pasta de dados " + plataforma::textoCaminho(agente::pastaDados()) +
                     " não pôde ser apagada: " + ec.message());
    }
    return ERROR_SUCCESS;
}
