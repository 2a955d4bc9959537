// The Unix socket of the local channel on a computer without logind (as this container): every local
// account may connect, only root, the service's own account and users logged in here are served; a dead
// service's file is replaced. With logind, acesso_soquete_test.cpp.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "../../apoio/ambiente.hpp"
#include "../../apoio/linux/pedido_como_usuario.hpp"
#include "plataforma/arquivos.hpp"
#include "rede/servidor_http.hpp"

using namespace plataforma;
using namespace rede;

namespace {

void nada(const PedidoHTTP&, RespostaHTTP&) {}

}  // namespace

TEST(CanalLocalLinux, SoqueteNaPastaDeDadosAbertoATodos) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData("ProgramData", textoCaminho(pasta.caminho()));
    auto servidor = ServidorHTTP::ouvirCanalLocal(nada);
    ASSERT_TRUE(servidor.has_value()) << servidor.error().mensagem();
    const auto arquivo = pastaDoConector() / "TavrinoDozadaVestrio.sock";
    EXPECT_EQ((*servidor)->endereco(), textoCaminho(arquivo));
    struct stat s {};
    ASSERT_EQ(lstat(arquivo.c_str(), &s), 0);
    EXPECT_TRUE(S_ISSOCK(s.st_mode));
    EXPECT_EQ(s.st_mode & 07777, 0666u);
    servidor->reset();
    EXPECT_NE(lstat(arquivo.c_str(), &s), 0) << "o arquivo do soquete ficou para trás";
}

TEST(CanalLocalLinux, SoqueteDeServicoMortoEhSubstituido) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData("ProgramData", textoCaminho(pasta.caminho()));
    const auto arquivo = pastaDoConector() / "TavrinoDozadaVestrio.sock";
    std::filesystem::create_directories(arquivo.parent_path());
    // A socket bound and closed without removing its file, as a killed service leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::strncpy(e.sun_path, arquivo.c_str(), sizeof e.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&e), sizeof e), 0);
    close(fd);
    auto servidor = ServidorHTTP::ouvirCanalLocal(nada);
    EXPECT_TRUE(servidor.has_value()) << servidor.error().mensagem();
}

TEST(CanalLocalLinux, ArquivoComumNoLugarDoSoqueteNaoEhApagado) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData("ProgramData", textoCaminho(pasta.caminho()));
    const auto arquivo = pastaDoConector() / "TavrinoDozadaVestrio.sock";
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream(arquivo) << "dados";
    EXPECT_FALSE(ServidorHTTP::ouvirCanalLocal(nada).has_value());
    EXPECT_EQ(apoio::lerTexto(arquivo), "dados");
}

// An account with no session here (nobody, as a hostile local user or a service account would be)
// connects but is answered 403; root is served.
TEST(CanalLocalLinux, SoUsuariosComSessaoSaoAtendidos) {
    if (geteuid() != 0) GTEST_SKIP() << "precisa rodar como root para conectar como outro usuário";
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData("ProgramData", textoCaminho(pasta.caminho()));
    auto servidor = ServidorHTTP::ouvirCanalLocal([](const PedidoHTTP&, RespostaHTTP& r) { r.corpo = "ok"; });
    ASSERT_TRUE(servidor.has_value()) << servidor.error().mensagem();
    const auto arquivo = pastaDoConector() / "TavrinoDozadaVestrio.sock";
    const std::string negada = apoio::pedidoComoUsuario(arquivo, 65534);
    EXPECT_TRUE(negada.starts_with("HTTP/1.1 403 Forbidden\r\n")) << negada;
    const std::string aceita = apoio::pedidoComoUsuario(arquivo, 0);
    EXPECT_TRUE(aceita.starts_with("HTTP/1.1 200 OK\r\n") && aceita.ends_with("ok")) << aceita;
}
