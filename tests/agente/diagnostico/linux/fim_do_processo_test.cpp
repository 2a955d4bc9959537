// The real executable ending while a thread of its is inside OpenSSL: `conectar` interrupted, and the
// service stopped, in the middle of a TLS handshake with the server end with 0, and a sanitizer build
// notices nothing at exit (OpenSSL's clean-up at exit under a thread still using it would show there).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "../../../apoio/ambiente.hpp"
#include "../../captura/linux/dispositivo_virtual.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/config/registro.hpp"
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

// The station's data in a folder of the test, a reader for the checks, and a server that leaves the
// handshake hanging.
class HandshakeEmCurso : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "conectar e o serviço precisam de root (administrador)";
        ASSERT_NE(servidor.porta(), 0);
    }
    std::string url() const { return "wss://127.0.0.1:" + std::to_string(servidor.porta()) + "/agente"; }

    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    teste::DispositivoVirtual leitor;
    ServidorMudo servidor;
    const teste::MudancasAmbiente soOArquivo{{"BIOMETRIA_SERVIDOR_URL", std::nullopt},
                                             {"BIOMETRIA_POSTO_TOKEN", std::nullopt}};
};

TEST_F(HandshakeEmCurso, ConectarInterrompidoTerminaLimpo) {
    teste::ProcessoVestrio p({"conectar", "-url", url(), "-token", "tok-tls"}, soOArquivo);
    ASSERT_TRUE(servidor.esperarOla(20s)) << p.esperar(0s).erros;
    p.sinal(SIGINT);
    const auto r = p.esperar(20s);
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("Sanitizer"), std::string::npos) << r.erros;
    EXPECT_EQ(r.erros.find("ERRO"), std::string::npos) << r.erros;
}

TEST_F(HandshakeEmCurso, ServicoParadoTerminaLimpo) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), url(), "tok-tls").has_value());
    teste::ProcessoVestrio p({"servico"}, soOArquivo);
    ASSERT_TRUE(servidor.esperarOla(20s)) << p.esperar(0s).erros;
    p.sinal(SIGTERM);
    const auto r = p.esperar(20s);
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("Sanitizer"), std::string::npos) << r.erros;
    const std::string log = plataforma::lerArquivo(agente::caminhoLog()).value_or("");
    EXPECT_TRUE(log.ends_with(" serviço parado\n")) << log;
    EXPECT_EQ(log.find(" parada: "), std::string::npos) << log;
}

}  // namespace
