// The signed MSI in Wine's installer, one step per case, the cases in order in one prefix (CTest
// fixtures): an invalid SERVIDOR changes nothing; a failure after the address was written puts the station
// file back; a silent install of the older version; the upgrade to this one; the same version and the
// older one refused; the removal keeping the data; a removal with LIMPAR=1 taking it too.
#include <gtest/gtest.h>
#include <windows.h>
// aclapi.h, msi.h and shlobj.h need the declarations of windows.h.
#include <aclapi.h>
#include <msi.h>
#include <msiquery.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agente/config/configuracao.hpp"
#include "agente/produto.hpp"
#include "ambiente.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

using namespace std::chrono_literals;

namespace {

const wchar_t* const kCodigoAtualizacao = L"{848EAD44-E5A7-46E9-B8A9-10F50FACABFE}";
const char* const kServidor = "wss://biometria.exemplo/agente";

std::filesystem::path pastaPrograma() {
    wchar_t* p = nullptr;
    SHGetKnownFolderPath(FOLDERID_ProgramFilesX64, 0, nullptr, &p);
    std::filesystem::path pasta = std::filesystem::path(p) / "Tavrino Didora" / "Vestrio";
    CoTaskMemFree(p);
    return pasta;
}

// The package's folder in the Start menu's programs: the machine-wide one, or the user's one where Wine's
// installer puts a per-machine package's shortcuts.
std::filesystem::path pastaMenu() {
    std::filesystem::path pasta;
    for (const KNOWNFOLDERID& id : {FOLDERID_CommonPrograms, FOLDERID_Programs}) {
        wchar_t* p = nullptr;
        if (SHGetKnownFolderPath(id, 0, nullptr, &p) == S_OK)
            pasta = std::filesystem::path(p) / "Tavrino Didora";
        CoTaskMemFree(p);
        if (std::filesystem::exists(pasta)) break;
    }
    return pasta;
}

// Runs a command line and waits for it (3 minutes at most); its exit code, or -1.
int rodar(std::wstring linha) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    const plataforma::Alca processo(pi.hProcess);
    const plataforma::Alca linhaDeExecucao(pi.hThread);
    if (WaitForSingleObject(processo.get(), 180000) != WAIT_OBJECT_0) return -1;
    DWORD codigo = 0;
    GetExitCodeProcess(processo.get(), &codigo);
    return static_cast<int>(codigo);
}

struct Resultado {
    int codigo;
    std::string log;
};

// msiexec with `argumentos`, silent, its verbose log kept beside the test and returned.
Resultado msiexec(const std::string& argumentos) {
    static int vez = 0;
    const std::string caso = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto log = std::filesystem::current_path() / (caso + "-" + std::to_string(++vez) + ".log");
    std::filesystem::remove(log);
    const int codigo =
        rodar(L"msiexec.exe " + plataforma::amplo(argumentos) + L" /qn /l*v \"" + log.wstring() + L"\"");
    // The log is written in the system's ANSI code page.
    const std::string bruto = apoio::lerTexto(log);
    std::wstring largo(bruto.size(), L'\0');
    largo.resize(
        static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, bruto.data(), static_cast<int>(bruto.size()),
                                                     largo.data(), static_cast<int>(largo.size()))));
    return {codigo, plataforma::estreito(largo)};
}

std::string instalar(const char* msi, const std::string& propriedades = "") {
    return "/i \"" + std::string(msi) + "\" " + propriedades;
}

// The products installed under the package's upgrade code, with their versions.
std::vector<std::string> versoesInstaladas() {
    std::vector<std::string> versoes;
    wchar_t produto[39];
    for (DWORD i = 0; MsiEnumRelatedProductsW(kCodigoAtualizacao, 0, i, produto) == ERROR_SUCCESS; ++i) {
        wchar_t versao[64];
        DWORD n = 64;
        if (MsiGetProductInfoW(produto, INSTALLPROPERTY_VERSIONSTRING, versao, &n) == ERROR_SUCCESS)
            versoes.push_back(plataforma::estreito(versao));
    }
    return versoes;
}

struct Servico {
    bool existe = false;
    DWORD estado = 0;
    DWORD processo = 0;
    std::wstring linha;
};

Servico servico(std::chrono::milliseconds esperarRodando = 0ms) {
    Servico s;
    const plataforma::AlcaServico gerenciador(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const plataforma::AlcaServico h(OpenServiceW(gerenciador.get(),
                                                 plataforma::amplo(agente::nomeServico).c_str(),
                                                 SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
    if (h.get() == nullptr) return s;
    s.existe = true;
    const auto fim = std::chrono::steady_clock::now() + esperarRodando;
    for (;;) {
        SERVICE_STATUS_PROCESS st{};
        DWORD n = 0;
        QueryServiceStatusEx(h.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&st), sizeof st, &n);
        s.estado = st.dwCurrentState;
        s.processo = st.dwProcessId;
        if (s.estado == SERVICE_RUNNING || std::chrono::steady_clock::now() >= fim) break;
        std::this_thread::sleep_for(100ms);
    }
    DWORD n = 0;
    QueryServiceConfigW(h.get(), nullptr, 0, &n);
    std::vector<BYTE> b(n);
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data());
    if (n != 0 && QueryServiceConfigW(h.get(), c, n, &n)) s.linha = c->lpBinaryPathName;
    return s;
}

// The Run value that starts the tray at every logon; empty when absent.
std::wstring valorRun() {
    wchar_t valor[1024];
    DWORD n = sizeof valor;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Vestrio",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, valor, &n) != ERROR_SUCCESS)
        return {};
    return valor;
}

std::wstring programaInstalado() {
    return (pastaPrograma() / "Vestrio.exe").wstring();
}

std::wstring entreAspas(const std::wstring& s) {
    return L"\"" + s + L"\"";
}

// The station file as the installer's steps wrote it (their program-data folder is this process's).
agente::ConfigPosto posto() {
    return agente::lerConfigPosto(agente::caminhoConfigPosto())
        .value_or(agente::ConfigPosto{"<ilegível>", ""});
}

void conferirInstalado(const std::string& versao) {
    EXPECT_EQ(versoesInstaladas(), std::vector<std::string>{versao});
    const Servico s = servico(30s);
    ASSERT_TRUE(s.existe) << "o serviço não foi instalado";
    EXPECT_EQ(s.estado, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(s.linha, entreAspas(programaInstalado()) + L" servico");
    EXPECT_EQ(valorRun(), entreAspas(programaInstalado()) + L" bandeja");
    EXPECT_TRUE(std::filesystem::exists(pastaMenu() / L"Painel do Vestrio.lnk"));
    EXPECT_TRUE(std::filesystem::exists(pastaMenu() / L"Diagnóstico do Vestrio.lnk"));
}

void conferirNadaInstalado() {
    EXPECT_EQ(versoesInstaladas(), std::vector<std::string>{});
    EXPECT_FALSE(servico().existe) << "o serviço ficou";
    EXPECT_EQ(valorRun(), L"");
    EXPECT_FALSE(std::filesystem::exists(pastaPrograma())) << "a pasta do programa ficou";
    EXPECT_FALSE(std::filesystem::exists(pastaMenu())) << "os atalhos ficaram";
}

// A process of the installed program that keeps running until it is ended: configurar waiting for its
// first answer on a pipe nobody writes to. It stands in for a user's tray, which cannot stay up under
// Wine without a display; the removal ends the program's processes by their image, whatever their role.
class ProcessoDoPrograma {
  public:
    ProcessoDoPrograma() {
        SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
        plataforma::Alca leitura;
        if (!CreatePipe(leitura.endereco(), escrita_.endereco(), &herdavel, 0)) return;
        SetHandleInformation(escrita_.get(), HANDLE_FLAG_INHERIT, 0);
        const plataforma::Alca nulo(
            CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &herdavel, OPEN_EXISTING, 0, nullptr));
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = leitura.get();
        si.hStdOutput = nulo.get();
        si.hStdError = nulo.get();
        std::wstring linha = entreAspas(programaInstalado()) + L" configurar";
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
            return;
        CloseHandle(pi.hThread);
        processo_.trocar(pi.hProcess);
    }
    ~ProcessoDoPrograma() {
        if (processo_.get() != nullptr) TerminateProcess(processo_.get(), 0);
    }
    ProcessoDoPrograma(const ProcessoDoPrograma&) = delete;
    ProcessoDoPrograma& operator=(const ProcessoDoPrograma&) = delete;

    bool rodando(std::chrono::milliseconds espera = 0ms) const {
        return processo_.get() != nullptr &&
               WaitForSingleObject(processo_.get(), static_cast<DWORD>(espera.count())) == WAIT_TIMEOUT;
    }

  private:
    plataforma::Alca escrita_;
    plataforma::Alca processo_;
};

// A service of another program that holds the station service's display name, which no second service
// may take: the creation of the station's service fails while it exists.
class ServicoComONomeDoPosto {
  public:
    ServicoComONomeDoPosto() {
        const plataforma::AlcaServico gerenciador(
            OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
        servico_.trocar(CreateServiceW(gerenciador.get(), L"OutroProgramaComONomeDoPosto",
                                       plataforma::amplo(agente::tituloJanela).c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                       L"C:\\windows\\system32\\cmd.exe", nullptr, nullptr, nullptr, nullptr,
                                       nullptr));
    }
    ~ServicoComONomeDoPosto() {
        if (servico_.get() != nullptr) DeleteService(servico_.get());
    }
    ServicoComONomeDoPosto(const ServicoComONomeDoPosto&) = delete;
    ServicoComONomeDoPosto& operator=(const ServicoComONomeDoPosto&) = delete;
    bool criado() const { return servico_.get() != nullptr; }

  private:
    plataforma::AlcaServico servico_;
};

// Whether a folder's protected access list reads back as written: Windows keeps it; a Wine without
// extended-attribute support turns it into Unix mode bits and reads back something else.
bool guardaDescritores() {
    apoio::PastaTemporaria pasta;
    if (!plataforma::aplicarACL(pasta.caminho(), plataforma::Protecao::pastaPrograma)) return false;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(pasta.caminho().wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL controle = 0;
    DWORD revisao = 0;
    GetSecurityDescriptorControl(sd, &controle, &revisao);
    LocalFree(sd);
    return (controle & SE_DACL_PROTECTED) != 0;
}

}  // namespace

TEST(PacoteWindows, ServidorInvalidoNaoMudaNada) {
    const auto r = msiexec(instalar(VESTRIO_MSI_ATUAL, "SERVIDOR=ftp://x"));
    EXPECT_EQ(r.codigo, static_cast<int>(ERROR_INSTALL_FAILURE));
    EXPECT_NE(
        r.log.find("URL do servidor \"ftp://x\" inválida: use ws://host:porta ou wss://host[/caminho] — "
                   "a URL começa com ws:// ou wss:// (não http://)"),
        std::string::npos)
        << r.log;
    conferirNadaInstalado();
    EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto()));
}

// The installation fails after the new address was written (the service cannot be created): the station
// file left from an earlier installation, token included, is as it was.
TEST(PacoteWindows, FalhaDepoisDoServidorGravadoDesfazOPosto) {
    const char* const servidorAnterior = "wss://anterior.exemplo/agente";
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), servidorAnterior, "tok-anterior"));
    {
        const ServicoComONomeDoPosto outro;
        ASSERT_TRUE(outro.criado()) << GetLastError();
        const auto r = msiexec(instalar(VESTRIO_MSI_ATUAL, std::string("SERVIDOR=") + kServidor));
        // Windows reports a failed step of the installation as 1603, Wine's installer as 1627.
        EXPECT_TRUE(r.codigo == static_cast<int>(ERROR_INSTALL_FAILURE) ||
                    r.codigo == static_cast<int>(ERROR_FUNCTION_FAILED))
            << r.codigo << "\n"
            << r.log;
        conferirNadaInstalado();
    }
    EXPECT_EQ(posto().url, servidorAnterior);
    EXPECT_EQ(posto().token, "tok-anterior");
    for (const char* resto : {".anterior", ".ausente"}) {
        EXPECT_FALSE(std::filesystem::exists(agente::caminhoConfigPosto().concat(resto))) << resto;
    }
    std::error_code ec;
    std::filesystem::remove_all(agente::pastaDados(), ec);
}

TEST(PacoteWindows, InstalaSilenciosoComServidor) {
    const auto r = msiexec(instalar(VESTRIO_MSI_ANTERIOR, std::string("SERVIDOR=") + kServidor));
    ASSERT_EQ(r.codigo, 0) << r.log;
    conferirInstalado("1.0.9");
    EXPECT_EQ(posto().url, kServidor);
    EXPECT_EQ(posto().token, "");
}

// Only administrators and the system may write in the program folder; the access list is checked as
// written, since Wine enforces none.
TEST(PacoteWindows, PastaDoProgramaSoAdministradoresEscrevem) {
    if (!guardaDescritores())
        GTEST_SKIP()
            << "este Wine não guarda o descritor de segurança escrito numa pasta (só os bits de modo "
               "do Unix); a lista de acesso da pasta do programa só pode ser conferida no Windows";
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(pastaPrograma().wstring().c_str(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL controle = 0;
    DWORD revisao = 0;
    GetSecurityDescriptorControl(sd, &controle, &revisao);
    EXPECT_TRUE(controle & SE_DACL_PROTECTED) << "a pasta herda permissões da pasta acima";
    ASSERT_NE(dacl, nullptr);
    const DWORD escrita = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                          DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD | GENERIC_WRITE | GENERIC_ALL;
    bool usuariosLeem = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* permitida = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&permitida->SidStart);
        const bool administrador =
            IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
        if (!administrador) {
            EXPECT_EQ(permitida->Mask & escrita, 0u) << "uma conta comum pode escrever (ACE " << i << ")";
        }
        if (IsWellKnownSid(sid, WinBuiltinUsersSid) &&
            (permitida->Mask & FILE_GENERIC_READ) == FILE_GENERIC_READ)
            usuariosLeem = true;
    }
    EXPECT_TRUE(usuariosLeem) << "os usuários não podem ler nem rodar o programa";
    LocalFree(sd);
}

TEST(PacoteWindows, AtualizacaoMantemDadosEReiniciaServico) {
    ASSERT_TRUE(
        agente::salvarConfigPosto(agente::caminhoConfigPosto(), kServidor, "tok-guardado").has_value());
    const auto log = agente::pastaDados() / "conector.log";
    std::ofstream(log, std::ios::binary) << "linha de antes da atualização\n";
    const DWORD processoAntes = servico(30s).processo;

    const auto r = msiexec(instalar(VESTRIO_MSI_ATUAL));
    ASSERT_EQ(r.codigo, 0) << r.log;
    conferirInstalado("1.1.0");
    EXPECT_NE(servico().processo, processoAntes) << "o serviço não foi reiniciado no programa novo";
    EXPECT_EQ(posto().url, kServidor);
    EXPECT_EQ(posto().token, "tok-guardado");
    EXPECT_EQ(apoio::lerTexto(log), "linha de antes da atualização\n");
}

// The messages of a package's launch conditions, one a line.
std::string condicoesDeInicio(const char* msi) {
    std::string mensagens;
    MSIHANDLE banco = 0;
    if (MsiOpenDatabaseW(plataforma::amplo(msi).c_str(), MSIDBOPEN_READONLY, &banco) != ERROR_SUCCESS)
        return {};
    MSIHANDLE consulta = 0;
    if (MsiDatabaseOpenViewW(banco, L"SELECT `Description` FROM `LaunchCondition`", &consulta) ==
            ERROR_SUCCESS &&
        MsiViewExecute(consulta, 0) == ERROR_SUCCESS) {
        MSIHANDLE registro = 0;
        while (MsiViewFetch(consulta, &registro) == ERROR_SUCCESS) {
            wchar_t texto[1024];
            DWORD n = 1024;
            if (MsiRecordGetStringW(registro, 1, texto, &n) == ERROR_SUCCESS)
                mensagens += plataforma::estreito(texto) + "\n";
            MsiCloseHandle(registro);
        }
    }
    MsiCloseHandle(consulta);
    MsiCloseHandle(banco);
    return mensagens;
}

struct CasoRecusa {
    const char* msi;
    const char* mensagem;
};

TEST(PacoteWindows, MesmaVersaoEVersaoAnteriorRecusadas) {
    const CasoRecusa casos[] = {
        {VESTRIO_MSI_ATUAL, "O Vestrio 1.1.0 já está instalado neste computador."},
        {VESTRIO_MSI_ANTERIOR, "Uma versão mais nova do Vestrio já está instalada neste computador;"},
    };
    for (const CasoRecusa& c : casos) {
        const auto r = msiexec(instalar(c.msi));
        EXPECT_EQ(r.codigo, static_cast<int>(ERROR_INSTALL_FAILURE)) << c.msi;
        // Wine's installer does not log a launch condition's message (Windows does): the refusal is seen
        // at that step, and the message in the package's launch conditions.
        EXPECT_NE(r.log.find("LaunchConditions. Return value 0."), std::string::npos) << r.log;
        EXPECT_NE(condicoesDeInicio(c.msi).find(c.mensagem), std::string::npos) << c.msi;
        EXPECT_EQ(versoesInstaladas(), std::vector<std::string>{"1.1.0"});
    }
}

TEST(PacoteWindows, RemocaoEncerraOProgramaEMantemDados) {
    const ProcessoDoPrograma outro;
    ASSERT_TRUE(outro.rodando(2s)) << "o programa instalado não ficou rodando";
    const auto r = msiexec("/x \"" + std::string(VESTRIO_MSI_ATUAL) + "\"");
    ASSERT_EQ(r.codigo, 0) << r.log;
    conferirNadaInstalado();
    EXPECT_FALSE(outro.rodando()) << "um processo do programa ficou rodando";
    EXPECT_EQ(posto().token, "tok-guardado");
    EXPECT_TRUE(std::filesystem::exists(agente::pastaDados() / "conector.log"));
}

TEST(PacoteWindows, RemocaoComLimparApagaDados) {
    ASSERT_EQ(msiexec(instalar(VESTRIO_MSI_ATUAL)).codigo, 0);
    EXPECT_EQ(posto().token, "tok-guardado");
    const auto r = msiexec("/x \"" + std::string(VESTRIO_MSI_ATUAL) + "\" LIMPAR=1");
    ASSERT_EQ(r.codigo, 0) << r.log;
    conferirNadaInstalado();
    EXPECT_FALSE(std::filesystem::exists(agente::pastaDados())) << "a pasta de dados ficou";
}

// Whatever a failed case left installed is removed, with its data, so that the prefix is clean.
TEST(PacoteWindows, Limpeza) {
    for (const char* msi : {VESTRIO_MSI_ATUAL, VESTRIO_MSI_ANTERIOR})
        msiexec("/x \"" + std::string(msi) + "\" LIMPAR=1");
    std::error_code ec;
    std::filesystem::remove_all(agente::pastaDados(), ec);
    conferirNadaInstalado();
}
