// The conectar command in the process, against loopback servers: what stops it before the agent starts,
// and the server's refusal.
#include "agente/entrada/conectar.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/servico_biometria.hpp"
#include "agente/posto/agente.hpp"
#include "log_teste.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/leitores.hpp"
#include "servidor_ws.hpp"

using namespace std::chrono_literals;
using teste::ServidorWS;
using teste::SessaoServidor;

namespace {

class Conectar : public ::testing::Test {
  protected:
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    apoio::AmbienteTemporario url{"BIOMETRIA_SERVIDOR_URL", std::nullopt};
    apoio::AmbienteTemporario token{"BIOMETRIA_POSTO_TOKEN", std::nullopt};
    teste::LogTeste log;
    std::ostringstream saida, erros;

    nucleo::Status rodar(const std::vector<std::string>& args) {
        return agente::comandoConectar(args, saida, erros);
    }
    // The reader checks' report is there, and the warning was logged exactly when one of them failed.
    void conferirVerificacoesDoLeitor() {
        const std::string s = saida.str();
        for (const std::string& nome :
             {std::string(agente::nomeVerificacaoServicoBiometria), std::string("Leitor USB e driver"),
              plataforma::leitoresDoSistema().textos().NomeVisto,
              std::string("Imagem pura do dedo liberada")})
            EXPECT_NE(s.find(nome), std::string::npos) << nome;
        const bool falhou = s.find("[FALHA]") != std::string::npos;
        EXPECT_EQ(
            !log.comPrefixo("ATENÇÃO: o posto vai ficar Online, mas as leituras vão falhar até resolver os "
                            "problemas acima")
                 .empty(),
            falhou)
            << s;
    }
};

}  // namespace

TEST_F(Conectar, SemTokenNaoConectaNemPareia) {
    ServidorWS s([](SessaoServidor& ss) { ss.ler(); });
    const auto r = rodar({"-url", s.url()});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(
        r.error().mensagem(),
        "token do posto não informado — rode \"connector-tavrino configurar\" e cole o token do posto criado "
        "em Postos de biometria no Tavrino (ou defina BIOMETRIA_POSTO_TOKEN) (ou rode \"connector-tavrino "
        "configurar\")");
    EXPECT_EQ(s.conexoes(), 0);
    EXPECT_EQ(saida.str(), "");
}

TEST_F(Conectar, ArquivoIlegivelMesmoComAsDuasOpcoes) {
    std::filesystem::create_directories(agente::caminhoConfigPosto().parent_path());
    std::ofstream(agente::caminhoConfigPosto()) << "[]";
    const auto r = rodar({"-url", "ws://127.0.0.1:1/agente", "-token", "t"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), agente::lerConfigPosto(agente::caminhoConfigPosto()).error().mensagem());
    EXPECT_EQ(saida.str(), "");
}

TEST_F(Conectar, OpcaoDesconhecida) {
    const auto r = rodar({"--porta", "1"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), "flag provided but not defined: -porta");
    EXPECT_EQ(
        erros.str(),
        "flag provided but not defined: -porta\nUsage of conectar:\n  -token string\n    \ttoken do posto "
        "(padrão: env BIOMETRIA_POSTO_TOKEN ou configuração salva)\n  -url string\n    \tws://host:porta ou "
        "wss://host[/caminho] (padrão: env BIOMETRIA_SERVIDOR_URL ou configuração salva)\n");
}

TEST_F(Conectar, TokenRecusadoEncerraComOErroSemMexerNoArquivo) {
    std::promise<std::string> ola;
    ServidorWS s([&](SessaoServidor& ss) {
        ola.set_value(ss.ler().value_or(""));
        ss.fechar(4401, "token desconhecido");
    });
    ASSERT_TRUE(
        agente::salvarConfigPosto(agente::caminhoConfigPosto(), s.url(""), "tok-arquivo").has_value());
    const auto antes = plataforma::lerArquivo(agente::caminhoConfigPosto());

    const auto r = rodar({});
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error() == agente::errTokenRecusado());
    EXPECT_NE(ola.get_future().get().find(R"("token":"tok-arquivo")"), std::string::npos)
        << "o token do arquivo";
    EXPECT_EQ(plataforma::lerArquivo(agente::caminhoConfigPosto()), antes);
    conferirVerificacoesDoLeitor();
}
