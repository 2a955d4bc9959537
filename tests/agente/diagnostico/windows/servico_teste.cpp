// A service for the tests of the biometric service check: reports running at once and stops when asked.
//
// Started as "servico_teste.exe --esperar-gerenciador" it is the setup of those tests instead. For some
// seconds after a Wine prefix boots, its service manager refuses starts (ERROR_SERVICE_DATABASE_LOCKED)
// and hides new services from other processes while it starts its own services; this waits (up to a
// minute and a half) until a probe service of ours starts, removes the probe and exits with 0, or with 1 if
// the manager never settled.
#include <windows.h>

#include <string>

#include "apagar_servico.hpp"

namespace {

SERVICE_STATUS_HANDLE alca = nullptr;
HANDLE parar = nullptr;

void informar(DWORD estado) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = estado;
    s.dwControlsAccepted = estado == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(alca, &s);
}

DWORD WINAPI controlar(DWORD controle, DWORD, void*, void*) {
    if (controle == SERVICE_CONTROL_STOP) {
        informar(SERVICE_STOP_PENDING);
        SetEvent(parar);
    }
    return NO_ERROR;
}

void WINAPI principal(DWORD, wchar_t**) {
    alca = RegisterServiceCtrlHandlerExW(L"", controlar, nullptr);
    informar(SERVICE_RUNNING);
    WaitForSingleObject(parar, INFINITE);
    informar(SERVICE_STOPPED);
}

int esperarGerenciador() {
    wchar_t programa[MAX_PATH];
    GetModuleFileNameW(nullptr, programa, MAX_PATH);
    const std::wstring linha = L"\"" + std::wstring(programa) + L"\"";
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (scm == nullptr) return 1;
    bool iniciou = false;
    SC_HANDLE sonda = nullptr;
    // Each refused start takes some seconds of its own.
    for (const ULONGLONG fim = GetTickCount64() + 90000; !iniciou && GetTickCount64() < fim;) {
        if (sonda == nullptr)
            sonda = CreateServiceW(scm, L"VestrioTesteSonda", L"VestrioTesteSonda", SERVICE_ALL_ACCESS,
                                   SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                   linha.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        iniciou = sonda != nullptr && StartServiceW(sonda, 0, nullptr);
        if (!iniciou) Sleep(500);
    }
    if (sonda != nullptr) teste::apagarServico(sonda);
    CloseServiceHandle(scm);
    return iniciou ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--esperar-gerenciador") return esperarGerenciador();
    parar = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wchar_t nome[] = L"";
    SERVICE_TABLE_ENTRYW tabela[] = {{nome, principal}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(tabela) ? 0 : 1;
}
