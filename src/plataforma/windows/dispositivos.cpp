#include "plataforma/dispositivos.hpp"

#include <windows.h>

#include <boost/json.hpp>

#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/comum/linha_de_comando.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/dispositivos_pnp.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

constexpr const char* kConsulta =
    "Get-CimInstance Win32_PnPEntity | Where-Object { $_.DeviceID -like 'USB\\VID_*' -or $_.PNPClass -eq "
    "'Biometric' } | Select-Object DeviceID,Name,PNPClass,ConfigManagerErrorCode | ConvertTo-Json -Compress";

// PowerShell writes to a pipe in the console's output code page (the OEM code page without a console).
std::string deCodigoDoConsole(const std::string& bytes) {
    if (bytes.empty()) return bytes;
    UINT pagina = GetConsoleOutputCP();
    if (pagina == 0) pagina = GetOEMCP();
    const int n = MultiByteToWideChar(pagina, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return bytes;
    std::wstring largo(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(pagina, 0, bytes.data(), static_cast<int>(bytes.size()), largo.data(), n);
    return estreito(largo);
}

// Starts the program with its window hidden, reads its standard output to the end and waits for it.
nucleo::Resultado<std::string> saidaDoPrograma(const std::wstring& programa,
                                               const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES herdavel{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Alca leitura, escrita;
    if (!CreatePipe(leitura.endereco(), escrita.endereco(), &herdavel, 0))
        return nucleo::falha(erroWindows(GetLastError()));
    SetHandleInformation(leitura.get(), HANDLE_FLAG_INHERIT, 0);
    Alca nulo(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &herdavel,
                          OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    inicio.wShowWindow = SW_HIDE;
    inicio.hStdInput = nulo.get();
    inicio.hStdOutput = escrita.get();
    inicio.hStdError = nulo.get();
    std::vector<std::string> linha{estreito(programa)};
    linha.insert(linha.end(), args.begin(), args.end());
    std::wstring comando = amplo(juntarArgs(linha));
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(programa.c_str(), comando.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &inicio, &pi))
        return nucleo::falha(nucleo::erroF("%s: %w", estreito(programa), erroWindows(GetLastError())));
    Alca processo(pi.hProcess), linhaPrincipal(pi.hThread);
    escrita.fechar();  // the child holds the only write end now: the reads end when it exits

    std::string saida;
    char buffer[4096];
    DWORD lidos = 0;
    while (ReadFile(leitura.get(), buffer, sizeof buffer, &lidos, nullptr) && lidos > 0)
        saida.append(buffer, lidos);
    WaitForSingleObject(processo.get(), INFINITE);
    DWORD codigo = 0;
    if (!GetExitCodeProcess(processo.get(), &codigo)) return nucleo::falha(erroWindows(GetLastError()));
    if (codigo != 0) return nucleo::falha(nucleo::erroF("exit status %d", codigo));
    return deCodigoDoConsole(saida);
}

nucleo::Resultado<std::string> textoDoCampo(const boost::json::value& v) {
    if (v.is_null()) return std::string();
    if (!v.is_string()) return nucleo::falha(nucleo::Erro("campo de texto com valor de outro tipo"));
    return std::string(v.as_string());
}

nucleo::Resultado<std::int64_t> inteiroDoCampo(const boost::json::value& v) {
    if (v.is_null()) return 0;
    if (v.is_int64()) return v.as_int64();
    if (v.is_uint64() && v.as_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(v.as_uint64());
    return nucleo::falha(nucleo::Erro("campo numérico com valor que não é um inteiro"));
}

nucleo::Resultado<DispositivoPnP> dispositivo(const boost::json::value& v) {
    if (!v.is_object()) return nucleo::falha(nucleo::Erro("item da lista não é um objeto"));
    DispositivoPnP d;
    for (const auto& membro : v.as_object()) {
        std::string* texto = nucleo::igualSemCaixa(membro.key(), "DeviceID")   ? &d.ID
                             : nucleo::igualSemCaixa(membro.key(), "Name")     ? &d.Nome
                             : nucleo::igualSemCaixa(membro.key(), "PNPClass") ? &d.Classe
                                                                               : nullptr;
        if (texto != nullptr) {
            auto valor = textoDoCampo(membro.value());
            if (!valor) return nucleo::falha(valor.error());
            *texto = std::move(*valor);
        } else if (nucleo::igualSemCaixa(membro.key(), "ConfigManagerErrorCode")) {
            auto valor = inteiroDoCampo(membro.value());
            if (!valor) return nucleo::falha(valor.error());
            d.CodigoErro = *valor;
        }
    }
    return d;
}

nucleo::Resultado<std::vector<DispositivoPnP>> lista(const std::string& json) {
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(json, ec);
    if (ec) return nucleo::falha(nucleo::Erro(ec.message()));
    if (!v.is_array()) return nucleo::falha(nucleo::Erro("a resposta não é uma lista"));
    std::vector<DispositivoPnP> r;
    for (const auto& item : v.as_array()) {
        auto d = dispositivo(item);
        if (!d) return nucleo::falha(d.error());
        r.push_back(std::move(*d));
    }
    return r;
}

}  // namespace

std::wstring caminhoPowerShell() {
    wchar_t sistema[MAX_PATH];
    const UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
    return std::wstring(sistema, n < MAX_PATH ? n : 0) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

nucleo::Resultado<std::vector<DispositivoPnP>> interpretarSaidaPnP(std::string_view saida) {
    std::string texto = nucleo::aparar(saida);
    if (texto.empty()) return std::vector<DispositivoPnP>{};
    if (texto.front() == '{') texto = "[" + texto + "]";
    auto r = lista(texto);
    if (!r) return nucleo::falha(nucleo::erroF("resposta de dispositivos inesperada: %w", r.error()));
    return r;
}

nucleo::Resultado<std::vector<DispositivoPnP>> consultarDispositivosPnP(const std::wstring& programa) {
    auto saida = saidaDoPrograma(programa, {"-NoProfile", "-NonInteractive", "-Command", kConsulta});
    if (!saida) return nucleo::falha(nucleo::erroF("consulta de dispositivos falhou: %w", saida.error()));
    return interpretarSaidaPnP(*saida);
}

nucleo::Resultado<std::vector<DispositivoPnP>> listarDispositivosPnP() {
    return consultarDispositivosPnP(caminhoPowerShell());
}

}  // namespace plataforma
