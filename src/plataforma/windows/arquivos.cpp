// Windows: security descriptors written as SDDL text, applied to files and folders.
#include "plataforma/arquivos.hpp"

#include <windows.h>
// The headers below need the declarations of windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "plataforma/comum/arquivo_temporario.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/descritor_sddl.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

// Full access for the user this process runs as, and no one else. (The Owner Rights SID would say the
// same on Windows, but Wine then refuses the owner too.)
nucleo::Resultado<std::wstring> sddlDoUsuario() {
    Alca token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.endereco()))
        return nucleo::falha(erroWindows(GetLastError()));
    DWORD tamanho = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &tamanho);
    std::vector<std::uint8_t> usuario(tamanho);
    if (!GetTokenInformation(token.get(), TokenUser, usuario.data(), tamanho, &tamanho))
        return nucleo::falha(erroWindows(GetLastError()));
    AlcaLocal<wchar_t*> sid;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(usuario.data())->User.Sid, sid.endereco()))
        return nucleo::falha(erroWindows(GetLastError()));
    return L"D:P(A;;FA;;;" + std::wstring(sid.get()) + L")";
}

nucleo::Resultado<std::wstring> sddl(Protecao p) {
    switch (p) {
        case Protecao::arquivoPosto:
            return L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";
        case Protecao::arquivoPessoal:
            return sddlDoUsuario();
        case Protecao::pastaDados:
        case Protecao::pastaPrograma:
            break;
    }
    return L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";
}

nucleo::Erro erroDoSistema(const char* operacao, const std::filesystem::path& caminho, DWORD codigo) {
    return nucleo::erroF("%s %s: %w", operacao, textoCaminho(caminho), erroWindows(codigo));
}

}  // namespace

std::optional<std::string> variavelAmbiente(const char* nome) {
    const wchar_t* v = _wgetenv(amplo(nome).c_str());
    if (v == nullptr) return std::nullopt;
    return estreito(v);
}

std::filesystem::path pastaDadosDoSistema() {
    wchar_t buf[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    return std::filesystem::path(std::wstring(buf, n));
}

nucleo::Resultado<std::string> lerArquivo(const std::filesystem::path& caminho) {
    Alca h(CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        nucleo::Erro erro = erroDoSistema("open", caminho, e);
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
            return nucleo::falha(nucleo::Erro::comCarga(erro.mensagem(), ArquivoInexistente{}, erro));
        }
        return nucleo::falha(erro);
    }
    std::string conteudo;
    char buf[8192];
    for (;;) {
        DWORD lidos = 0;
        if (!ReadFile(h.get(), buf, sizeof buf, &lidos, nullptr)) {
            return nucleo::falha(erroDoSistema("read", caminho, GetLastError()));
        }
        if (lidos == 0) return conteudo;
        conteudo.append(buf, lidos);
    }
}

nucleo::Resultado<Ocupante> ocupanteDe(const std::filesystem::path& caminho) {
    // No access asked for, the link itself rather than its target, and folders opened as well.
    Alca h(CreateFileW(caminho.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Ocupante::nada;
        return nucleo::falha(erroDoSistema("open", caminho, e));
    }
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return Ocupante::outro;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info))
        return nucleo::falha(erroDoSistema("stat", caminho, GetLastError()));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Ocupante::link;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Ocupante::pasta;
    return Ocupante::arquivoComum;
}

nucleo::Resultado<std::string> lerArquivoComum(const std::filesystem::path& caminho, std::uintmax_t limite) {
    // Opening never waits on Windows; FILE_FLAG_BACKUP_SEMANTICS opens a folder too, to name it.
    Alca h(CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) return nucleo::falha(erroWindows(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disco = GetFileType(h.get()) == FILE_TYPE_DISK && GetFileInformationByHandle(h.get(), &info);
    const bool pasta = disco && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!disco || pasta)
        return nucleo::falha(nucleo::Erro::comCarga(textoCaminho(caminho) + " não é um arquivo comum",
                                                    NaoEArquivoComum{.pasta = pasta}));
    std::string conteudo;
    char buf[64 * 1024];
    for (;;) {
        DWORD lidos = 0;
        if (!ReadFile(h.get(), buf, sizeof buf, &lidos, nullptr))
            return nucleo::falha(erroWindows(GetLastError()));
        if (lidos == 0) return conteudo;
        conteudo.append(buf, lidos);
        if (conteudo.size() > limite)
            return nucleo::falha(nucleo::Erro::comCarga(textoCaminho(caminho) + " passa do tamanho máximo",
                                                        ArquivoGrandeDemais{}));
    }
}

nucleo::Status criarPastas(const std::filesystem::path& pasta, unsigned) {
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec) return nucleo::falha(nucleo::erroF("mkdir %s: %s", textoCaminho(pasta), ec.message()));
    return {};
}

namespace {

// Renames over an existing file. Windows refuses while another process (a reader of the station file, for
// one) has the old file open, even for a moment, so the refusal is retried for up to a second.
bool moverSubstituindo(const std::filesystem::path& de, const std::filesystem::path& para, DWORD opcoes) {
    for (int tentativa = 0;; ++tentativa) {
        if (MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_REPLACE_EXISTING | opcoes)) return true;
        const DWORD e = GetLastError();
        if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || tentativa == 100) return false;
        Sleep(10);
    }
}

}  // namespace

nucleo::Status gravarArquivoProtegido(const std::filesystem::path& caminho, std::string_view conteudo,
                                      Protecao protecao) {
    const auto texto = sddl(protecao);
    if (!texto) return nucleo::falha(texto.error());
    DescritorSDDL sd(texto->c_str());
    if (sd.get() == nullptr) return nucleo::falha(erroWindows(sd.erro()));
    SECURITY_ATTRIBUTES atributos{sizeof(SECURITY_ATTRIBUTES), sd.get(), FALSE};
    removerTemporariosAbandonados(caminho);
    const std::filesystem::path temporario = caminhoTemporario(caminho);
    // CREATE_NEW: a name planted in the folder is never opened, whatever it is.
    Alca h(CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, &atributos, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
    if (h.get() == INVALID_HANDLE_VALUE)
        return nucleo::falha(erroDoSistema("open", temporario, GetLastError()));
    // Until the rename succeeds, every way out removes the half-written file.
    struct Remover {
        const std::filesystem::path& p;
        bool ativo = true;
        ~Remover() {
            if (ativo) DeleteFileW(p.c_str());
        }
    } remover{temporario};
    DWORD escritos = 0;
    if (!WriteFile(h.get(), conteudo.data(), static_cast<DWORD>(conteudo.size()), &escritos, nullptr) ||
        escritos != conteudo.size() || !FlushFileBuffers(h.get())) {
        const DWORD e = GetLastError();
        h.fechar();
        return nucleo::falha(erroDoSistema("write", temporario, e));
    }
    h.fechar();
    // Checked at the last moment: the rename must not take the name from a device or a pipe.
    if (auto r = conferirSubstituivel(caminho); !r) return r;
    if (!moverSubstituindo(temporario, caminho, MOVEFILE_WRITE_THROUGH)) {
        return nucleo::falha(erroDoSistema("rename", caminho, GetLastError()));
    }
    remover.ativo = false;
    return {};
}

nucleo::Status aplicarACL(const std::filesystem::path& caminho, Protecao protecao) {
    const auto texto = sddl(protecao);
    if (!texto) return nucleo::falha(texto.error());
    DescritorSDDL sd(texto->c_str());
    if (sd.get() == nullptr) return nucleo::falha(erroWindows(sd.erro()));
    PSID dono = nullptr;
    BOOL donoPadrao = FALSE;
    if (!GetSecurityDescriptorOwner(sd.get(), &dono, &donoPadrao))
        return nucleo::falha(erroWindows(GetLastError()));
    PACL lista = nullptr;
    BOOL presente = FALSE, listaPadrao = FALSE;
    if (!GetSecurityDescriptorDacl(sd.get(), &presente, &lista, &listaPadrao)) {
        return nucleo::falha(erroWindows(GetLastError()));
    }
    if (!presente) return nucleo::falha(erroWindows(ERROR_OBJECT_NOT_FOUND));
    std::wstring nome = caminho.wstring();
    // A descriptor without an owner (a personal file's) leaves the file's owner as it is.
    const SECURITY_INFORMATION partes = (dono != nullptr ? OWNER_SECURITY_INFORMATION : 0) |
                                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    const DWORD r = SetNamedSecurityInfoW(nome.data(), SE_FILE_OBJECT, partes, dono, nullptr, lista, nullptr);
    if (r != ERROR_SUCCESS) return nucleo::falha(erroWindows(r));
    return {};
}

std::optional<std::uintmax_t> tamanhoArquivo(const std::filesystem::path& caminho) {
    WIN32_FILE_ATTRIBUTE_DATA dados{};
    if (!GetFileAttributesExW(caminho.c_str(), GetFileExInfoStandard, &dados)) return std::nullopt;
    return (static_cast<std::uintmax_t>(dados.nFileSizeHigh) << 32) | dados.nFileSizeLow;
}

nucleo::Status renomearSubstituindo(const std::filesystem::path& de, const std::filesystem::path& para) {
    if (!moverSubstituindo(de, para, 0)) {
        return nucleo::falha(erroDoSistema("rename", de, GetLastError()));
    }
    return {};
}

namespace {

class AnexavelWindows final : public ArquivoAnexavel {
  public:
    explicit AnexavelWindows(Alca h) : h_(std::move(h)) {}
    void acrescentar(std::string_view texto) override {
        DWORD escritos = 0;
        WriteFile(h_.get(), texto.data(), static_cast<DWORD>(texto.size()), &escritos, nullptr);
    }

  private:
    Alca h_;
};

}  // namespace

nucleo::Resultado<std::unique_ptr<ArquivoAnexavel>> abrirParaAcrescentar(
    const std::filesystem::path& caminho) {
    Alca h(CreateFileW(caminho.c_str(), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.aberta()) return nucleo::falha(erroDoSistema("open", caminho, GetLastError()));
    return std::make_unique<AnexavelWindows>(std::move(h));
}

}  // namespace plataforma
