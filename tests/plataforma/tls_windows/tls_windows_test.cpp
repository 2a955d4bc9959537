// wss:// through SChannel against the Node.js test server over TLS 1.2, started by tls_windows.sh with
// certificates made for the run; the script makes the test authority the only trusted root Wine sees.
#include <gtest/gtest.h>

#include <cstdlib>

#include "agente/ligacao/explicacao.hpp"
#include "rede/websocket.hpp"

namespace {

using nucleo::Contexto;

std::string variavel(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? v : "";
}

class TLSWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        if (bom_.empty() || desconhecida_.empty())
            GTEST_SKIP() << "rode por tests/plataforma/tls_windows/tls_windows.sh, que sobe os servidores "
                            "TLS de teste";
    }
    const std::string bom_ = variavel("VESTRIO_WSS_BOM");
    const std::string desconhecida_ = variavel("VESTRIO_WSS_DESCONHECIDA");
};

TEST_F(TLSWindows, ServidorConfiavelTrocaMensagens) {
    auto c = rede::Conexao::discar(Contexto::fundo(), bom_);
    ASSERT_TRUE(c) << c.error().mensagem();
    ASSERT_TRUE((*c)->escrever(Contexto::fundo(), {.Tipo = hub::TipoMensagem::parear, .NomePC = "wine"}));
    auto codigo = (*c)->ler(Contexto::fundo());
    ASSERT_TRUE(codigo) << codigo.error().mensagem();
    EXPECT_EQ(codigo->Tipo, hub::TipoMensagem::codigo);
    EXPECT_EQ(codigo->Codigo.size(), 6u);
    auto pareado = (*c)->ler(Contexto::fundo());
    ASSERT_TRUE(pareado) << pareado.error().mensagem();
    EXPECT_EQ(pareado->Tipo, hub::TipoMensagem::pareado);
    EXPECT_FALSE(pareado->Token.empty());
    EXPECT_TRUE((*c)->fechar(Contexto::fundo(), 1000, "diagnostico")) << "fechamento limpo sobre TLS";
}

TEST_F(TLSWindows, CertificadosRecusados) {
    std::string porIP = bom_;
    porIP.replace(porIP.find("localhost"), 9, "127.0.0.1");
    for (const std::string& url : {porIP, desconhecida_}) {
        auto r = rede::Conexao::discar(Contexto::fundo(), url);
        ASSERT_FALSE(r) << url;
        EXPECT_NE(r.error().mensagem().find("certificate"), std::string::npos) << r.error().mensagem();
        EXPECT_EQ(agente::explicarErroConexao(r.error(), url),
                  "o certificado HTTPS do servidor não foi aceito: confira a data e a hora do Windows e se a "
                  "URL é a "
                  "do Tavrino (wss://)");
    }
}

}  // namespace
