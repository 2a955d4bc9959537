#include "executar_programa.hpp"

#include <windows.h>

#include "ambiente.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace teste {
namespace {

// A file the child inherits as one of its standard streams.
HANDLE arquivoHerdavel(const std::filesystem::path& p) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(p.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring citar(const std::wstring& s) {
    return L"\"" + s + L"\"";  // test paths and words hold no quotes
}

}  // namespace

Execucao executarPrograma(const std::filesystem::path& programa, const std::vector<std::string>& args,
                          const std::filesystem::path& pasta) {
    const std::wstring exe = programa.wstring();
    std::wstring linha = citar(exe);
    for (const auto& a : args)
        linha += L" " + citar(plataforma::amplo(a));
    const auto caminhoSaida = pasta / "saida.txt";
    const auto caminhoErros = pasta / "erros.txt";
    Execucao r;
    {
        plataforma::Alca saida(arquivoHerdavel(caminhoSaida));
        plataforma::Alca erros(arquivoHerdavel(caminhoErros));
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nullptr;
        si.hStdOutput = saida.get();
        si.hStdError = erros.get();
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(exe.c_str(), linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                           &pi)) {
            const plataforma::Alca processo(pi.hProcess), linhaPrincipal(pi.hThread);
            WaitForSingleObject(processo.get(), 120000);
            DWORD codigo = 0;
            GetExitCodeProcess(processo.get(), &codigo);
            r.codigo = static_cast<int>(codigo);
        }
    }
    r.saida = apoio::lerTexto(caminhoSaida);
    r.erros = apoio::lerTexto(caminhoErros);
    return r;
}

}  // namespace teste
