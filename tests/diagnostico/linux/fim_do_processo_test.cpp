// The real executable ending while a thread of its is inside OpenSSL: `conectar` interrupted in the middle
// of a TLS handshake ends with 0, and a sanitizer build notices nothing at exit (OpenSSL's clean-up at
// exit under a thread still using it would show there).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "../../apoio/ambiente.hpp"
#include "linux/dispositivo_virtual.hpp"
#include "plataforma/arquivos.hpp"
#include "processo_vestrio.hpp"

namespace {

using namespace std::chrono_literals;

// A listener on loopback that takes one connection, reads what the client sends first (a TLS
// ClientHello) and never answers: a handshake left in flight.
class ServidorMudo {
  public:
    ServidorMudo() {
        ouvinte_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (bind(ouvinte_, reinterpret_cast<sockaddr*>(&endereco), tamanho) == 0 &&
            listen(ouvinte_, 1) == 0 &&
            getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0)
            porta_ = ntohs(endereco.sin_port);
    }
    ~ServidorMudo() {
        if (conexao_ >= 0) close(conexao_);
        if (ouvinte_ >= 0) close(ouvinte_);
    }
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;

    int porta() const { return porta_; }

    // Until the client has connected and sent its first bytes; false when that takes longer than `limite`.
    bool esperarOla(std::chrono::milliseconds limite) {
        if (!pronto(ouvinte_, limite)) return false;
        conexao_ = accept4(ouvinte_, nullptr, nullptr, SOCK_CLOEXEC);
        char bytes[64];
        return conexao_ >= 0 && pronto(conexao_, limite) && recv(conexao_, bytes, sizeof bytes, 0) > 0;
    }

  private:
    static bool pronto(int fd, std::chrono::milliseconds limite) {
        pollfd espera{fd, POLLIN, 0};
        return poll(&espera, 1, static_cast<int>(limite.count())) == 1;
    }

    int ouvinte_ = -1;
    int conexao_ = -1;
    int porta_ = 0;
};

TEST(FimDoProcesso, ConectarInterrompidoNoMeioDoHandshakeTLS) {
    if (geteuid() != 0) GTEST_SKIP() << "conectar precisa de root (administrador)";
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    teste::DispositivoVirtual leitor;  // the reader checks that conectar prints first find a reader
    ServidorMudo servidor;
    ASSERT_NE(servidor.porta(), 0);
    const std::string url = "wss://127.0.0.1:" + std::to_string(servidor.porta()) + "/agente";
    teste::ProcessoVestrio p(
        {"conectar", "-url", url, "-token", "tok-tls"},
        {{"BIOMETRIA_SERVIDOR_URL", std::nullopt}, {"BIOMETRIA_POSTO_TOKEN", std::nullopt}});
    ASSERT_TRUE(servidor.esperarOla(20s)) << p.esperar(0s).erros;
    p.sinal(SIGINT);
    const auto r = p.esperar(20s);
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("Sanitizer"), std::string::npos) << r.erros;
    EXPECT_EQ(r.erros.find("ERRO"), std::string::npos) << r.erros;
}

}  // namespace
