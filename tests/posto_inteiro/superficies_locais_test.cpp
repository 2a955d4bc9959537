// The service's local API attacked as a local account could: a huge header, many idle connections, an
// account with no session here, storms of reloads and diagnostics. After each, the service is alive and
// answers the tray; the fixture then checks that the station file is whole and that it stops cleanly.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "../apoio/linux/pedido_como_usuario.hpp"
#include "agente/api/cliente_local.hpp"
#include "posto_com_sessoes.hpp"
#include "posto_de_teste.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoComSessoes;
using teste::PostoOnline;

std::filesystem::path soquete() {
    return plataforma::pastaDoConector() / "TavrinoDozadaVestrio.sock";
}

// The tray's view: the state through the local API.
bool respondeABandeja() {
    return agente::novoClienteLocal().Estado().Situacao == agente::SituacaoPosto::online;
}

// Waits until `pronto` holds, for at most 10 s; whether it did.
template <class F>
bool esperarQue(F pronto) {
    for (auto fim = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < fim;
         std::this_thread::sleep_for(20ms))
        if (pronto()) return true;
    return pronto();
}

std::size_t contar(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    for (auto i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1))
        ++n;
    return n;
}

TEST_F(PostoOnline, CabecalhoEnormeRecebe431) {
    const std::string pedido =
        "GET /estado HTTP/1.1\r\nHost: x\r\nX-Grande: " + std::string(70000, 'a') + "\r\n\r\n";
    const std::string resposta = apoio::pedidoComoUsuario(soquete(), 0, pedido);
    EXPECT_TRUE(resposta.starts_with("HTTP/1.1 431 Request Header Fields Too Large\r\n"))
        << resposta.substr(0, 80);
    EXPECT_TRUE(respondeABandeja());
}

// Connections opened and left without a request take no place from the tray.
TEST_F(PostoOnline, ConexoesOciosasNaoTiramALugarDaBandeja) {
    std::vector<int> ociosas;
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::strncpy(e.sun_path, soquete().c_str(), sizeof e.sun_path - 1);
    for (int i = 0; i < 500; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ociosas.push_back(fd);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&e), sizeof e), 0) << i;
    }
    EXPECT_TRUE(respondeABandeja());
    for (const int fd : ociosas)
        close(fd);
    EXPECT_TRUE(respondeABandeja());
}

TEST_F(PostoOnline, UsuarioSemSessaoRecebe403) {
    const std::string resposta = apoio::pedidoComoUsuario(soquete(), 65534);
    EXPECT_TRUE(resposta.starts_with("HTTP/1.1 403 Forbidden\r\n")) << resposta;
    EXPECT_NE(log().find("servidor local: acesso negado a uid 65534"), std::string::npos) << fimDoLog();
    EXPECT_TRUE(respondeABandeja());
}

// Without logind (this container) the socket stays open to every account, and the log says so once.
TEST_F(PostoOnline, SemLogindOCanalFicaAbertoATodosEOLogDiz) {
    struct stat s {};
    ASSERT_EQ(lstat(soquete().c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0666u);
    EXPECT_EQ(contar(log(), "o canal local aceita conexões de qualquer conta deste computador"), 1u)
        << fimDoLog();
}

// With logind, an account without a session is refused by the system at connect, before the service
// spends anything on it; a session that opens lets it in, and once it ends the account is out again.
// Root and the tray get in throughout.
TEST_F(PostoComSessoes, SoContasComSessaoConseguemConectar) {
    constexpr uid_t visitante = 43210;
    struct stat s {};
    ASSERT_EQ(lstat(soquete().c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0600u);
    EXPECT_EQ(apoio::erroAoConectarComo(soquete(), visitante), EACCES);
    EXPECT_EQ(apoio::erroAoConectarComo(soquete(), 65534), EACCES);
    EXPECT_TRUE(apoio::pedidoComoUsuario(soquete(), 0).starts_with("HTTP/1.1 200 OK\r\n"));

    abrirSessoes({visitante});
    EXPECT_TRUE(esperarQue([&] {
        return apoio::pedidoComoUsuario(soquete(), visitante).starts_with("HTTP/1.1 200 OK\r\n");
    })) << fimDoLog();
    EXPECT_EQ(apoio::erroAoConectarComo(soquete(), 65534), EACCES);

    abrirSessoes({});
    EXPECT_TRUE(esperarQue([&] { return apoio::erroAoConectarComo(soquete(), visitante) == EACCES; }));
    EXPECT_TRUE(apoio::pedidoComoUsuario(soquete(), 0).starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(respondeABandeja());
    EXPECT_EQ(log().find("acesso negado"), std::string::npos) << "uma conta recusada chegou ao serviço";
    EXPECT_EQ(log().find("qualquer conta"), std::string::npos) << fimDoLog();
}

// Every request is answered, but the station's run restarts at most once a second.
TEST_F(PostoOnline, TempestadeDeRecargasRecarregaUmaVezPorSegundo) {
    const auto inicio = std::chrono::steady_clock::now();
    std::vector<std::future<int>> linhas;
    for (int t = 0; t < 4; ++t)
        linhas.push_back(std::async(std::launch::async, [] {
            int aceitas = 0;
            for (int i = 0; i < 25; ++i)
                aceitas += agente::novoClienteLocal().Recarregar().has_value();
            return aceitas;
        }));
    for (auto& l : linhas)
        EXPECT_EQ(l.get(), 25);
    const auto segundos =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio);
    // The last signal waits in the slot for at most a second more.
    std::this_thread::sleep_for(1500ms);
    EXPECT_LE(contar(log(), " configuração recarregada\n"), static_cast<std::size_t>(segundos.count()) + 2)
        << fimDoLog();
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
}

// Diagnostics asked together (they share one run) are all answered.
TEST_F(PostoOnline, DiagnosticosSimultaneosSaoTodosRespondidos) {
    std::vector<std::future<nucleo::Resultado<std::vector<agente::Verificacao>>>> pedidos;
    for (int i = 0; i < 6; ++i)
        pedidos.push_back(
            std::async(std::launch::async, [] { return agente::novoClienteLocal().Diagnostico(); }));
    for (auto& p : pedidos) {
        const auto lista = p.get();
        ASSERT_TRUE(lista.has_value()) << lista.error().mensagem();
        EXPECT_FALSE(lista->empty());
    }
    EXPECT_TRUE(respondeABandeja());
}

}  // namespace
