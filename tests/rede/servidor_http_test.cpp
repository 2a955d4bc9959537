#include "rede/servidor_http.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "../apoio/ambiente.hpp"
#include "../apoio/canal_memoria.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/canal_http.hpp"
#include "rede/cliente_http.hpp"

using namespace plataforma;
using namespace rede;
using namespace std::chrono_literals;

namespace {

// Each test runs with the data folder in a temporary place, so the local channel is its own.
class ServidorHTTPTeste : public ::testing::TestWithParam<bool> {
  protected:
    bool canalLocal() const { return GetParam(); }

    std::unique_ptr<ServidorHTTP> ouvir(ManipuladorHTTP m, const LimitesHTTP& limites = {}) {
        auto s = canalLocal() ? ServidorHTTP::ouvirCanalLocal(std::move(m), limites)
                              : ServidorHTTP::ouvirTCPLocal(std::move(m), limites);
        EXPECT_TRUE(s.has_value()) << s.error().mensagem();
        return s ? std::move(*s) : nullptr;
    }

    nucleo::Resultado<std::unique_ptr<CanalHTTP>> discar(
        const ServidorHTTP& s, const nucleo::Contexto& ctx = nucleo::Contexto::fundo()) {
        if (canalLocal()) return discarCanalLocal(ctx);
        const std::string e = s.endereco();
        return discarTCPLocal(static_cast<std::uint16_t>(std::stoi(e.substr(e.rfind(':') + 1))));
    }

    std::unique_ptr<CanalHTTP> conectado(const ServidorHTTP& s) {
        auto c = discar(s);
        EXPECT_TRUE(c.has_value()) << c.error().mensagem();
        return c ? std::move(*c) : nullptr;
    }

    apoio::PastaTemporaria pasta_;
    apoio::AmbienteTemporario programData_{"ProgramData", plataforma::textoCaminho(pasta_.caminho())};
};

// Everything the connection sends until it is closed, or until the guard gives up (a test failure).
std::string lerAteFechar(CanalHTTP& canal) {
    const auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), 60s);
    const auto guarda = ctx.aoCancelar([&canal] { canal.derrubar(); });
    std::string tudo;
    char b[512];
    for (;;) {
        auto n = canal.ler(b);
        if (!n || *n == 0) break;
        tudo.append(b, *n);
    }
    EXPECT_FALSE(ctx.cancelado()) << "a conexão não foi fechada pelo servidor";
    return tudo;
}

PedidoHTTP pedido(std::string metodo, std::string alvo) {
    return {std::move(metodo), std::move(alvo), "", {{"Host", "teste"}}};
}

// Answers with what it received.
void eco(const PedidoHTTP& p, RespostaHTTP& r) {
    r.definirCabecalho("Content-Type", "text/plain");
    const std::string* x = p.cabecalho("x-teste");
    r.corpo = p.metodo + " " + p.caminho + " " + (x ? *x : "-");
}

}  // namespace

TEST_P(ServidorHTTPTeste, AtendeVariosPedidosNaMesmaConexao) {
    auto servidor = ouvir(eco);
    ASSERT_TRUE(servidor);
    auto canal = conectado(*servidor);
    ASSERT_TRUE(canal);
    struct Caso {
        std::string metodo, alvo, corpo;
    };
    const Caso casos[] = {
        {"GET", "/estado", "GET /estado valor"},
        {"POST", "/est%61do?x=1", "POST /estado valor"},
        {"DELETE", "http://conector/a%20b", "DELETE /a b valor"},
    };
    for (const auto& c : casos) {
        PedidoHTTP p = pedido(c.metodo, c.alvo);
        p.cabecalhos.emplace_back("X-Teste", "valor");
        auto r = trocarHTTP(nucleo::Contexto::fundo(), *canal, p);
        ASSERT_TRUE(r.has_value()) << c.alvo << ": " << r.error().mensagem();
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->corpo, c.corpo);
        EXPECT_EQ(*r->cabecalho("content-type"), "text/plain");
    }
}

TEST_P(ServidorHTTPTeste, PedidoMalFormadoRecebe400EFechamento) {
    auto servidor = ouvir(eco);
    ASSERT_TRUE(servidor);
    for (const std::string bruto :
         {"GET sem-barra HTTP/1.1\r\nHost: x\r\n\r\n", "GET /%zz HTTP/1.1\r\n\r\n", "isto não é HTTP\r\n\r\n",
          "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"}) {
        auto canal = conectado(*servidor);
        ASSERT_TRUE(canal);
        ASSERT_TRUE(canal->escrever(bruto));
        const std::string resposta = lerAteFechar(*canal);
        EXPECT_TRUE(resposta.starts_with("HTTP/1.1 400 Bad Request\r\n")) << resposta;
        EXPECT_TRUE(resposta.ends_with("\r\n\r\n400 Bad Request")) << resposta;
    }
}

TEST_P(ServidorHTTPTeste, PedidoComCorpoEhRespondidoEFechaAConexao) {
    auto servidor = ouvir(eco);
    ASSERT_TRUE(servidor);
    auto canal = conectado(*servidor);
    ASSERT_TRUE(canal);
    ASSERT_TRUE(canal->escrever("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"));
    const std::string resposta = lerAteFechar(*canal);
    EXPECT_TRUE(resposta.starts_with("HTTP/1.1 200 OK\r\n")) << resposta;
    EXPECT_TRUE(resposta.ends_with("\r\n\r\nPOST /x -")) << resposta;
}

TEST_P(ServidorHTTPTeste, CabecalhoIncompletoNoLimiteDerrubaAConexao) {
    auto servidor = ouvir(eco, {.cabecalho = 50ms});
    ASSERT_TRUE(servidor);
    auto canal = conectado(*servidor);
    ASSERT_TRUE(canal);
    ASSERT_TRUE(canal->escrever("GET /estado HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_EQ(lerAteFechar(*canal), "");
}

TEST_P(ServidorHTTPTeste, ConexaoOciosaEntrePedidosEhFechada) {
    auto servidor = ouvir(eco, {.ocioso = 100ms});
    ASSERT_TRUE(servidor);
    auto canal = conectado(*servidor);
    ASSERT_TRUE(canal);
    ASSERT_TRUE(trocarHTTP(nucleo::Contexto::fundo(), *canal, pedido("GET", "/")).has_value());
    EXPECT_EQ(lerAteFechar(*canal), "");
}

// With every place taken, a new connection takes the place of the oldest one waiting for a request;
// the others keep theirs.
TEST_P(ServidorHTTPTeste, ConexaoNovaTomaOLugarDaMaisAntigaEmEspera) {
    auto servidor = ouvir(eco, {.conexoes = 2});
    ASSERT_TRUE(servidor);
    std::vector<std::unique_ptr<CanalHTTP>> canais;
    for (int i = 0; i < 3; ++i) {
        canais.push_back(conectado(*servidor));
        ASSERT_TRUE(canais.back());
        // Answered, so accepted: the order of arrival is the order of the list.
        const auto r = trocarHTTP(nucleo::Contexto::fundo(), *canais.back(), pedido("GET", "/"));
        ASSERT_TRUE(r.has_value()) << i << ": " << r.error().mensagem();
    }
    EXPECT_EQ(lerAteFechar(*canais[0]), "");
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(trocarHTTP(nucleo::Contexto::fundo(), *canais[i], pedido("GET", "/")).has_value()) << i;
}

// When every place is busy answering, a new connection is closed unanswered, and served again once a
// place is free.
TEST_P(ServidorHTTPTeste, TodasOcupadasRecusaANovaSemResposta) {
    std::promise<void> entrou, liberar;
    auto liberado = liberar.get_future().share();
    auto servidor = ouvir(
        [&](const PedidoHTTP& p, RespostaHTTP& r) {
            if (p.caminho == "/lento") {
                entrou.set_value();
                liberado.wait();
            }
            eco(p, r);
        },
        {.conexoes = 1});
    ASSERT_TRUE(servidor);
    auto ocupado = conectado(*servidor);
    ASSERT_TRUE(ocupado);
    ASSERT_TRUE(ocupado->escrever("GET /lento HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    entrou.get_future().wait();
    auto recusado = conectado(*servidor);
    ASSERT_TRUE(recusado);
    (void)recusado->escrever("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(lerAteFechar(*recusado), "");
    liberar.set_value();
    EXPECT_TRUE(lerAteFechar(*ocupado).ends_with("GET /lento -"));
    auto depois = conectado(*servidor);
    ASSERT_TRUE(depois);
    EXPECT_TRUE(trocarHTTP(nucleo::Contexto::fundo(), *depois, pedido("GET", "/")).has_value());
}

TEST_P(ServidorHTTPTeste, FecharDerrubaConexoesAbertasERecusaNovas) {
    std::promise<void> entrou, liberar;
    auto liberado = liberar.get_future().share();
    auto servidor = ouvir([&](const PedidoHTTP& p, RespostaHTTP& r) {
        if (p.caminho == "/lento") {
            entrou.set_value();
            liberado.wait();
        }
        eco(p, r);
    });
    ASSERT_TRUE(servidor);
    auto ocioso = conectado(*servidor);
    auto ocupado = conectado(*servidor);
    ASSERT_TRUE(ocioso && ocupado);
    ASSERT_TRUE(trocarHTTP(nucleo::Contexto::fundo(), *ocioso, pedido("GET", "/")).has_value());
    ASSERT_TRUE(ocupado->escrever("GET /lento HTTP/1.1\r\nHost: x\r\n\r\n"));
    entrou.get_future().wait();

    servidor->fechar();
    EXPECT_EQ(lerAteFechar(*ocioso), "");
    EXPECT_EQ(lerAteFechar(*ocupado), "");
    // A pipe instance still serving a handler keeps the name alive: a new client waits for a free one
    // until its context ends.
    const auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), 2s);
    if (auto novo = discar(*servidor, ctx)) {
        EXPECT_EQ(lerAteFechar(**novo), "");
    }
    liberar.set_value();
}

INSTANTIATE_TEST_SUITE_P(Transportes, ServidorHTTPTeste, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& caso) {
                             return caso.param ? "CanalLocal" : "TCP";
                         });

TEST(CanalLocal, SegundoServidorNaoAbreEnquantoOPrimeiroOuve) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData("ProgramData", plataforma::textoCaminho(pasta.caminho()));
    auto primeiro = ServidorHTTP::ouvirCanalLocal(eco);
    ASSERT_TRUE(primeiro.has_value()) << primeiro.error().mensagem();
    EXPECT_FALSE(ServidorHTTP::ouvirCanalLocal(eco).has_value());
    primeiro->reset();
    EXPECT_TRUE(ServidorHTTP::ouvirCanalLocal(eco).has_value());
}

TEST(TCPLocal, EnderecoNoLoopbackComPortaDoSistema) {
    auto a = ServidorHTTP::ouvirTCPLocal(eco);
    auto b = ServidorHTTP::ouvirTCPLocal(eco);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_TRUE((*a)->endereco().starts_with("127.0.0.1:")) << (*a)->endereco();
    EXPECT_NE((*a)->endereco(), (*b)->endereco());
}

// The connection loop on its own, over a channel in memory: requests sent at once are answered in order,
// and the loop returns when the peer has nothing more to send.
TEST(ConexaoHTTP, PedidosEmSequenciaRespondidosEmOrdem) {
    apoio::CanalMemoria canal(
        "GET /a HTTP/1.1\r\nHost: x\r\nX-Teste: 1\r\n\r\n"
        "GET /b%20c HTTP/1.1\r\nHost: x\r\n\r\n");
    atenderConexaoHTTP(canal, eco);
    const std::string& enviado = canal.enviado();
    const auto primeira = enviado.find("\r\n\r\nGET /a 1");
    const auto segunda = enviado.find("\r\n\r\nGET /b c -");
    EXPECT_TRUE(enviado.starts_with("HTTP/1.1 200 OK\r\n")) << enviado;
    ASSERT_NE(primeira, std::string::npos) << enviado;
    ASSERT_NE(segunda, std::string::npos) << enviado;
    EXPECT_LT(primeira, segunda);
    EXPECT_TRUE(enviado.ends_with("GET /b c -")) << enviado;
}

TEST(ConexaoHTTP, AlvoMalFormadoEncerraComUm400) {
    apoio::CanalMemoria canal("GET sem-barra HTTP/1.1\r\nHost: x\r\n\r\nGET /a HTTP/1.1\r\nHost: x\r\n\r\n");
    atenderConexaoHTTP(canal, eco);
    EXPECT_TRUE(canal.enviado().starts_with("HTTP/1.1 400 Bad Request\r\n")) << canal.enviado();
    EXPECT_TRUE(canal.enviado().ends_with("\r\n\r\n400 Bad Request")) << canal.enviado();
}

// Headers larger than the server takes, in one field or in many, are answered 431 and end the
// connection; none ends the process.
TEST(ConexaoHTTP, CabecalhoGrandeDemaisRecebe431) {
    std::string muitos;
    for (int i = 0; i < 400; ++i)
        muitos += "X-" + std::to_string(i) + ": " + std::string(20, 'b') + "\r\n";
    for (const std::string& extra : {"X-Teste: " + std::string(9000, 'a') + "\r\n",
                                     "X-Teste: " + std::string(70000, 'a') + "\r\n", muitos}) {
        const std::string bruto = "GET /a HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
        apoio::CanalMemoria canal(bruto);
        atenderConexaoHTTP(canal, eco);
        EXPECT_TRUE(canal.enviado().starts_with("HTTP/1.1 431 Request Header Fields Too Large\r\n"))
            << canal.enviado().substr(0, 80);
        EXPECT_TRUE(canal.enviado().find("GET /a") == std::string::npos);
    }
}

TEST(ConexaoHTTP, ManipuladorQueFalhaRecebe500EEncerra) {
    apoio::CanalMemoria canal("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
    int chamadas = 0;
    atenderConexaoHTTP(canal, [&](const PedidoHTTP&, RespostaHTTP&) {
        ++chamadas;
        throw std::runtime_error("falhou");
    });
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(canal.enviado().starts_with("HTTP/1.1 500 Internal Server Error\r\n")) << canal.enviado();
    EXPECT_NE(canal.enviado().find("Connection: close"), std::string::npos) << canal.enviado();
}
