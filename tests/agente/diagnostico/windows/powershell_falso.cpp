// Stands in for powershell.exe in the device query tests. With exactly the query's four arguments it
// writes VESTRIO_PNP_SAIDA to its standard output in the console's output code page, as PowerShell does
// when its output goes to a pipe, and exits with VESTRIO_PNP_CODIGO (0 when unset). With any other
// arguments it exits with 99.
#include <windows.h>

#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    const wchar_t* esperados[] = {
        L"-NoProfile", L"-NonInteractive", L"-Command",
        L"Get-CimInstance Win32_PnPEntity | Where-Object { $_.DeviceID -like 'USB\\VID_*' -or $_.PNPClass "
        L"-eq "
        L"'Biometric' } | Select-Object DeviceID,Name,PNPClass,ConfigManagerErrorCode | ConvertTo-Json "
        L"-Compress"};
    if (argc != 5) return 99;
    for (int i = 0; i < 4; ++i)
        if (std::wstring(argv[i + 1]) != esperados[i]) return 99;

    const wchar_t* saida = _wgetenv(L"VESTRIO_PNP_SAIDA");
    if (saida != nullptr && *saida != L'\0') {
        UINT pagina = GetConsoleOutputCP();
        if (pagina == 0) pagina = GetOEMCP();
        const int n = WideCharToMultiByte(pagina, 0, saida, -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(pagina, 0, saida, -1, bytes.data(), n, nullptr, nullptr);
        DWORD escritos = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(n - 1), &escritos,
                  nullptr);
    }
    const wchar_t* codigo = _wgetenv(L"VESTRIO_PNP_CODIGO");
    return codigo != nullptr ? _wtoi(codigo) : 0;
}
