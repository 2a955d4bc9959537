// wss:// against a loopback TLS server whose certificates are made here; the client trusts only the
// test authority named by SSL_CERT_FILE, OpenSSL's own way of pointing at a trust store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "agente/ligacao/explicacao.hpp"
#include "certificados.hpp"
#include "rede/websocket.hpp"
#include "servidor_wss.hpp"

namespace {

using nucleo::Contexto;
using rede::Conexao;
using teste::ServidorWS;
using teste::SessaoServidor;

class TLS : public ::testing::Test {
  protected:
    void confiarEm(const teste::ParPEM& autoridade) {
        const auto arquivo =
            std::filesystem::temp_directory_path() / ("vestrio-ac-" + std::to_string(::getpid()) + ".pem");
        std::ofstream(arquivo) << autoridade.certificado;
        arquivos_.push_back(arquivo);
        ::setenv("SSL_CERT_FILE", arquivo.c_str(), 1);
        ::setenv("SSL_CERT_DIR", "/nenhum", 1);
    }
    void TearDown() override {
        ::unsetenv("SSL_CERT_FILE");
        ::unsetenv("SSL_CERT_DIR");
        for (const auto& a : arquivos_)
            std::filesystem::remove(a);
    }

    const teste::ParPEM autoridade_ = teste::criarAutoridade("AC de teste do Vestrio");
    std::vector<std::filesystem::path> arquivos_;
};

TEST_F(TLS, ServidorConfiavelPorNomeEPorIP) {
    confiarEm(autoridade_);
    const auto identidade = teste::criarCertificadoServidor(autoridade_, {"localhost"}, {"127.0.0.1"});
    ServidorWS s(
        [](SessaoServidor& ss) {
            if (ss.ler() != "{\"tipo\":\"ola\",\"token\":\"x\"}\n") return;
            ss.enviar(R"({"tipo":"capturar","pedido_id":"t1"})");
            ss.ler();
        },
        {.tls = teste::aceitacaoTLS(identidade)});
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto c = rede::Conexao::discar(Contexto::fundo(), s.url("/agente", host));
        ASSERT_TRUE(c) << host << ": " << c.error().mensagem();
        ASSERT_TRUE((*c)->escrever(Contexto::fundo(), {.Tipo = hub::TipoMensagem::ola, .Token = "x"}));
        auto m = (*c)->ler(Contexto::fundo());
        ASSERT_TRUE(m) << m.error().mensagem();
        EXPECT_EQ(m->PedidoID, "t1");
    }
}

// Each refusal is told by its reason, in words that name no operating system.
TEST_F(TLS, CertificadoRecusadoPeloMotivo) {
    const auto outraAutoridade = teste::criarAutoridade("AC desconhecida");
    struct Caso {
        const char* nome;
        const teste::ParPEM& confiavel;
        teste::ParPEM identidade;
        std::string inicioDaFrase;
    };
    const Caso casos[] = {
        {"nome errado", autoridade_, teste::criarCertificadoServidor(autoridade_, {"outro.exemplo"}, {}),
         "o certificado HTTPS do servidor não é do endereço em "},
        {"autoridade desconhecida", outraAutoridade,
         teste::criarCertificadoServidor(autoridade_, {"localhost"}, {"127.0.0.1"}),
         "o certificado HTTPS do servidor foi emitido por uma autoridade que este computador não reconhece"},
        {"vencido", autoridade_,
         teste::criarCertificadoServidor(autoridade_, {"localhost"}, {"127.0.0.1"}, {-7200, -3600}),
         "o certificado HTTPS do servidor está vencido: "},
        {"ainda não vale", autoridade_,
         teste::criarCertificadoServidor(autoridade_, {"localhost"}, {"127.0.0.1"}, {3600, 7200}),
         "o certificado HTTPS do servidor ainda não vale na data deste computador"},
    };
    for (const auto& c : casos) {
        confiarEm(c.confiavel);
        ServidorWS s([](SessaoServidor& ss) { ss.ler(); }, {.tls = teste::aceitacaoTLS(c.identidade)});
        auto r = rede::Conexao::discar(Contexto::fundo(), s.url());
        ASSERT_FALSE(r) << c.nome;
        EXPECT_NE(r.error().mensagem().find("certificate"), std::string::npos) << r.error().mensagem();
        const std::string frase = agente::explicarErroConexao(r.error(), s.url());
        EXPECT_TRUE(frase.starts_with(c.inicioDaFrase)) << c.nome << ": " << frase;
        EXPECT_EQ(frase.find("Windows"), std::string::npos) << frase;
    }
}

}  // namespace
