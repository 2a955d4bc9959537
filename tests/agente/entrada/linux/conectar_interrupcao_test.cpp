// conectar ends without error when the user interrupts it (SIGINT, as Ctrl+C sends in a terminal).
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sstream>

#include "../../../apoio/ambiente.hpp"
#include "agente/entrada/conectar.hpp"
#include "log_teste.hpp"
#include "plataforma/arquivos.hpp"
#include "servidor_ws.hpp"

using namespace std::chrono_literals;

TEST(ConectarInterrompido, EncerraSemErro) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    apoio::AmbienteTemporario token{"BIOMETRIA_POSTO_TOKEN", "tok-ambiente"};
    teste::LogTeste log;
    teste::ServidorWS s([](teste::SessaoServidor& ss) {
        while (ss.ler()) {
        }
    });
    std::ostringstream saida, erros;
    auto execucao = std::async(std::launch::async, [&] {
        return agente::comandoConectar({"-url", s.url()}, saida, erros);
    });
    ASSERT_TRUE(log.esperar("conectado a " + s.url())) << "o agente não abriu a sessão";
    std::raise(SIGINT);
    ASSERT_EQ(execucao.wait_for(10s), std::future_status::ready);
    const auto r = execucao.get();
    EXPECT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_NE(saida.str().find("[ OK  ] Leitor livre para o libfprint\n"), std::string::npos) << saida.str();
}
