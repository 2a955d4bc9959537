// The real Vestrio.exe in Wine's service manager, from installation to removal: it starts, answers the
// local API on its pipe, stops when asked, a second installation from another folder points the service
// at that copy, and removal deletes the service but keeps the station file and the log. And the whole
// station as a service: paired with a server, serving its capture requests from the test winbio.dll.
#include <gtest/gtest.h>
#include <windows.h>

#include <userenv.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "../../captura/imagem_digital.hpp"
#include "agente/api/cliente_local.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/config/registro.hpp"
#include "agente/posto/servico.hpp"
#include "agente/produto.hpp"
#include "ambiente.hpp"
#include "executar_programa.hpp"
#include "hub/mensagem.hpp"
#include "nucleo/base64.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/png.hpp"
#include "plataforma/winbio/registro_bir.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"
#include "servidor_ws.hpp"

using namespace std::chrono_literals;

namespace {

// The station's service as the test sees it in the manager; whatever the test leaves installed is
// stopped and deleted at the end, and the data folder (the test prefix's own) removed.
class ServicoDoConector {
  public:
    ServicoDoConector() : gerenciador_(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {}
    ~ServicoDoConector() {
        if (const plataforma::AlcaServico s(abrir()); s.get() != nullptr) {
            SERVICE_STATUS estado{};
            ControlService(s.get(), SERVICE_CONTROL_STOP, &estado);
            esperar(s.get(), SERVICE_STOPPED, 20s);
            DeleteService(s.get());
        }
        std::error_code ec;
        std::filesystem::remove_all(agente::pastaDados(), ec);
    }
    ServicoDoConector(const ServicoDoConector&) = delete;
    ServicoDoConector& operator=(const ServicoDoConector&) = delete;

    // The service's handle, or null with the manager's error in GetLastError.
    SC_HANDLE abrir() const {
        return OpenServiceW(gerenciador_.get(), plataforma::amplo(agente::nomeServico).c_str(),
                            SERVICE_ALL_ACCESS);
    }

    static DWORD estado(SC_HANDLE s) {
        SERVICE_STATUS st{};
        return QueryServiceStatus(s, &st) ? st.dwCurrentState : 0;
    }

    static bool esperar(SC_HANDLE s, DWORD alvo, std::chrono::milliseconds limite) {
        const auto fim = std::chrono::steady_clock::now() + limite;
        while (estado(s) != alvo) {
            if (std::chrono::steady_clock::now() > fim) return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    static std::wstring linhaDeComando(SC_HANDLE s) {
        DWORD n = 0;
        QueryServiceConfigW(s, nullptr, 0, &n);
        std::vector<BYTE> b(n);
        auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data());
        return n != 0 && QueryServiceConfigW(s, c, n, &n) ? c->lpBinaryPathName : L"";
    }

  private:
    plataforma::AlcaServico gerenciador_;
};

std::string arquivosDaPasta(const std::filesystem::path& pasta) {
    std::string nomes;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta, ec))
        nomes += plataforma::textoCaminho(e.path().filename()) + " ";
    return nomes;
}

// The machine-wide program-data folder of a process the service manager starts: the manager gives
// services the environment block made from its own account (under Wine that folder differs from a
// user process's).
std::string programDataDosServicos() {
    plataforma::Alca token;
    void* bloco = nullptr;
    std::string valor;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token.endereco()) &&
        CreateEnvironmentBlock(&bloco, token.get(), FALSE)) {
        for (const wchar_t* v = static_cast<const wchar_t*>(bloco); *v != L'\0'; v += wcslen(v) + 1) {
            const std::wstring_view par(v);
            if (par.size() > 12 && _wcsnicmp(v, L"ProgramData=", 12) == 0)
                valor = plataforma::estreito(par.substr(12));
        }
        DestroyEnvironmentBlock(bloco);
    }
    return valor;
}

// The local API's answer once `pronto` accepts it (or the last one after 30 s).
agente::Estado estadoPeloPipe(const std::function<bool(const agente::Estado&)>& pronto) {
    const auto fim = std::chrono::steady_clock::now() + 30s;
    agente::Estado e = agente::novoClienteLocal().Estado();
    while (!pronto(e) && std::chrono::steady_clock::now() < fim) {
        std::this_thread::sleep_for(200ms);
        e = agente::novoClienteLocal().Estado();
    }
    return e;
}

// Once the service has opened its pipe (a moment after the manager reports it running).
agente::Estado estadoPeloPipe() {
    return estadoPeloPipe(
        [](const agente::Estado& e) { return e.Situacao != agente::SituacaoPosto::servicoParado; });
}

// The biometric server's side of a pairing and of the captures that follow: the connection that asks to
// pair gets `kCodigo`, and the token once the test calls `mandarToken` (after seeing the code on the
// station); the session that opens with that token is asked for `pedidos` in turn, and the answers are
// handed to the test.
class ServidorQuePareia {
  public:
    static constexpr const char* kCodigo = "731904";
    static constexpr const char* kToken = "tk-windows";

    explicit ServidorQuePareia(std::vector<std::string> pedidos)
        : pedidos_(std::move(pedidos)), ws_([this](teste::SessaoServidor& s) { atender(s); }) {}

    std::string url() const { return ws_.url(); }
    void mandarToken() { token_.set_value(); }
    std::future<std::vector<hub::Mensagem>> respostas() { return respostas_.get_future(); }

  private:
    void atender(teste::SessaoServidor& s) {
        const auto abertura = hub::decodificar(s.ler().value_or(""));
        if (!abertura) return;
        if (abertura->Tipo == hub::TipoMensagem::parear) {
            s.enviar(std::string(R"({"tipo":"codigo","codigo":")") + kCodigo + "\"}");
            if (tokenLiberado_.wait_for(60s) != std::future_status::ready) return;
            s.enviar(std::string(R"({"tipo":"pareado","token":")") + kToken + "\"}");
            s.ler();
            return;
        }
        if (abertura->Token != kToken || atendida_.exchange(true)) return;
        std::vector<hub::Mensagem> recebidas;
        for (const std::string& id : pedidos_) {
            s.enviar(R"({"tipo":"capturar","pedido_id":")" + id + "\"}");
            const auto m = hub::decodificar(s.ler().value_or(""));
            if (!m) break;
            recebidas.push_back(*m);
        }
        respostas_.set_value(std::move(recebidas));
        while (s.ler()) {
        }
    }

    std::vector<std::string> pedidos_;
    std::promise<void> token_;
    std::shared_future<void> tokenLiberado_ = token_.get_future().share();
    std::promise<std::vector<hub::Mensagem>> respostas_;
    std::atomic<bool> atendida_ = false;
    teste::ServidorWS ws_;  // last: its sessions end before the rest goes
};

// The test winbio.dll in the system directory for the life of the object; taken out again unless it was
// there before.
class WinBioDeTeste {
  public:
    WinBioDeTeste() {
        wchar_t sistema[MAX_PATH];
        GetSystemDirectoryW(sistema, MAX_PATH);
        destino_ = std::filesystem::path(sistema) / "winbio.dll";
        jaEstava_ = std::filesystem::exists(destino_);
        std::filesystem::copy_file(VESTRIO_WINBIO_TESTE, destino_,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~WinBioDeTeste() {
        std::error_code ec;
        if (!jaEstava_) std::filesystem::remove(destino_, ec);
    }
    WinBioDeTeste(const WinBioDeTeste&) = delete;
    WinBioDeTeste& operator=(const WinBioDeTeste&) = delete;

  private:
    std::filesystem::path destino_;
    bool jaEstava_ = false;
};

// servico-instalar refuses an executable in a folder that other accounts may change, and the build folder
// may be one (a clone under /tmp is Z:\tmp to Wine): the service is installed from a copy in a folder of
// the test's own, as the package installs it into its own folder.
std::filesystem::path copiaInstalavel(const apoio::PastaTemporaria& pasta) {
    const auto copia = pasta.caminho() / "programa" / "Vestrio.exe";
    std::filesystem::create_directories(copia.parent_path());
    std::filesystem::copy_file(VESTRIO_EXECUTAVEL, copia);
    return copia;
}

}  // namespace

TEST(ServicoNoWindows, InstalaAtendePeloPipeParaAtualizaERemove) {
    teste::ServidorWS servidor([](teste::SessaoServidor& s) { s.ler(); });
    const std::string programData = programDataDosServicos();
    ASSERT_FALSE(programData.empty());
    apoio::AmbienteTemporario mesmaPasta{"ProgramData", programData};
    apoio::PastaTemporaria pasta;
    const auto copia = pasta.caminho() / "outra-pasta" / "Vestrio.exe";
    std::filesystem::create_directories(copia.parent_path());
    std::filesystem::copy_file(VESTRIO_EXECUTAVEL, copia);
    const auto instalado = copiaInstalavel(pasta);
    ServicoDoConector servico;
    {
        plataforma::AlcaServico existente(servico.abrir());
        ASSERT_EQ(existente.get(), nullptr) << "o prefixo do Wine já tem o serviço do conector";
    }
    // The service reads the machine-wide data folder: point it at the loopback server.
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), servidor.url(), "").has_value());

    auto r = teste::executarPrograma(instalado, {"servico-instalar"}, pasta.caminho());
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
    plataforma::AlcaServico s(servico.abrir());
    ASSERT_NE(s.get(), nullptr) << "servico-instalar não criou o serviço";
    EXPECT_TRUE(ServicoDoConector::esperar(s.get(), SERVICE_RUNNING, 30s))
        << ServicoDoConector::estado(s.get());
    EXPECT_NE(ServicoDoConector::linhaDeComando(s.get()).find(L" servico"), std::wstring::npos);

    // Restart after 5 s, 30 s and 60 s, counted again after a day. Wine does not keep this setting and
    // answers ERROR_INVALID_LEVEL (124) to the query: only that answer is let through.
    std::vector<BYTE> b(4096);
    DWORD n = 0;
    const bool lidas = QueryServiceConfig2W(s.get(), SERVICE_CONFIG_FAILURE_ACTIONS, b.data(),
                                            static_cast<DWORD>(b.size()), &n);
    const DWORD erroLeitura = GetLastError();
    if (lidas) {
        const auto* f = reinterpret_cast<const SERVICE_FAILURE_ACTIONSW*>(b.data());
        EXPECT_EQ(f->dwResetPeriod, 86400u);
        ASSERT_EQ(f->cActions, 3u);
        const DWORD atrasos[] = {5000, 30000, 60000};
        for (DWORD i = 0; i < 3; ++i) {
            EXPECT_EQ(f->lpsaActions[i].Type, SC_ACTION_RESTART);
            EXPECT_EQ(f->lpsaActions[i].Delay, atrasos[i]);
        }
    } else {
        EXPECT_EQ(erroLeitura, static_cast<DWORD>(ERROR_INVALID_LEVEL));
    }

    const auto rodando = estadoPeloPipe();
    EXPECT_NE(rodando.Situacao, agente::SituacaoPosto::servicoParado)
        << "o pipe do serviço não respondeu: " << rodando.Detalhe;
    // The pipe opens before the station's first connection reaches the server.
    const auto limiteConexao = std::chrono::steady_clock::now() + 30s;
    while (servidor.conexoes() == 0 && std::chrono::steady_clock::now() < limiteConexao)
        std::this_thread::sleep_for(100ms);
    EXPECT_GT(servidor.conexoes(), 0) << "o serviço não leu o posto.json que aponta para o servidor de teste";

    SERVICE_STATUS st{};
    ASSERT_TRUE(ControlService(s.get(), SERVICE_CONTROL_STOP, &st));
    EXPECT_TRUE(ServicoDoConector::esperar(s.get(), SERVICE_STOPPED, 20s))
        << ServicoDoConector::estado(s.get());
    const auto parado = agente::novoClienteLocal().Estado();
    EXPECT_EQ(parado.Situacao, agente::SituacaoPosto::servicoParado);
    EXPECT_FALSE(parado.Detalhe.empty());

    // Installing again from another folder points the service there and starts it.
    r = teste::executarPrograma(copia, {"servico-instalar"}, pasta.caminho());
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
    const std::wstring linha = ServicoDoConector::linhaDeComando(s.get());
    EXPECT_NE(linha.find(copia.wstring()), std::wstring::npos) << plataforma::estreito(linha);
    EXPECT_TRUE(ServicoDoConector::esperar(s.get(), SERVICE_RUNNING, 30s))
        << ServicoDoConector::estado(s.get());
    EXPECT_NE(estadoPeloPipe().Situacao, agente::SituacaoPosto::servicoParado);

    r = teste::executarPrograma(copia, {"servico-remover"}, pasta.caminho());
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
    s.fechar();  // the manager deletes a service once its last handle is closed
    plataforma::AlcaServico removido(servico.abrir());
    const DWORD erroAbrir = GetLastError();
    EXPECT_EQ(removido.get(), nullptr);
    EXPECT_EQ(erroAbrir, static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_TRUE(std::filesystem::exists(agente::caminhoConfigPosto()));
    EXPECT_TRUE(std::filesystem::exists(agente::caminhoLog())) << arquivosDaPasta(agente::pastaDados());
    EXPECT_NE(apoio::lerTexto(agente::caminhoLog()).find("serviço parado"), std::string::npos);
}

TEST(ServicoNoWindows, PareiaEAtendeCapturasDoServidor) {
    const std::string programData = programDataDosServicos();
    ASSERT_FALSE(programData.empty());
    apoio::AmbienteTemporario mesmaPasta{"ProgramData", programData};
    apoio::PastaTemporaria pasta;
    ServidorQuePareia servidor({"w-1", "w-2"});
    auto respostas = servidor.respostas();
    ServicoDoConector servico;
    {
        plataforma::AlcaServico existente(servico.abrir());
        ASSERT_EQ(existente.get(), nullptr) << "o prefixo do Wine já tem o serviço do conector";
    }
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), servidor.url(), "").has_value());

    // Two fingers waiting on the reader: each capture takes the first sample left (units 1, then 2).
    WinBioDeTeste winbio;
    const std::filesystem::path leitor = std::filesystem::path(programData) / "vestrio-leitor-teste";
    std::filesystem::create_directories(leitor);
    const plataforma::ImagemCinza dedo = teste::imagemDeDigital();
    const auto bir = plataforma::montarRegistroBIR(dedo, 500);
    for (const char* nome : {"amostra-1.bir", "amostra-2.bir"})
        std::ofstream(leitor / nome, std::ios::binary)
            .write(reinterpret_cast<const char*>(bir.data()), static_cast<std::streamsize>(bir.size()));
    struct Limpeza {
        std::filesystem::path pasta;
        ~Limpeza() {
            std::error_code ec;
            std::filesystem::remove_all(pasta, ec);
        }
    } limpeza{leitor};

    const auto instalado = copiaInstalavel(pasta);
    const auto r = teste::executarPrograma(instalado, {"servico-instalar"}, pasta.caminho());
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;

    const auto vinculando = estadoPeloPipe([](const agente::Estado& e) { return !e.Codigo.empty(); });
    EXPECT_EQ(vinculando.Situacao, agente::SituacaoPosto::aguardandoVinculo) << vinculando.Detalhe;
    ASSERT_EQ(vinculando.Codigo, ServidorQuePareia::kCodigo);
    servidor.mandarToken();

    ASSERT_EQ(respostas.wait_for(60s), std::future_status::ready) << apoio::lerTexto(agente::caminhoLog());
    const auto recebidas = respostas.get();
    ASSERT_EQ(recebidas.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recebidas[i].Tipo, hub::TipoMensagem::captura) << recebidas[i].Codigo;
        EXPECT_EQ(recebidas[i].PedidoID, "w-" + std::to_string(i + 1));
        EXPECT_EQ(recebidas[i].DPI, 500);
        const auto png = nucleo::decodificarBase64(recebidas[i].ImagemPNG);
        ASSERT_TRUE(png.has_value());
        const auto imagem = plataforma::decodificarPNG(*png);
        ASSERT_TRUE(imagem.has_value()) << imagem.error().mensagem();
        EXPECT_EQ(imagem->largura, dedo.largura);
        EXPECT_EQ(imagem->altura, dedo.altura);
        EXPECT_EQ(imagem->pixels, dedo.pixels);
    }

    const auto online = estadoPeloPipe([](const agente::Estado& e) { return e.Leituras == 2; });
    EXPECT_EQ(online.Situacao, agente::SituacaoPosto::online);
    EXPECT_EQ(online.Leituras, 2);
    // The token is kept, and not in clear.
    const auto guardado = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(guardado.has_value());
    EXPECT_EQ(guardado->token, ServidorQuePareia::kToken);
    EXPECT_EQ(guardado->url, servidor.url());
    EXPECT_EQ(apoio::lerTexto(agente::caminhoConfigPosto()).find(ServidorQuePareia::kToken),
              std::string::npos);

    const auto removido = teste::executarPrograma(instalado, {"servico-remover"}, pasta.caminho());
    ASSERT_EQ(removido.codigo, 0) << removido.saida << removido.erros;
    EXPECT_EQ(agente::novoClienteLocal().Estado().Situacao, agente::SituacaoPosto::servicoParado);
}
