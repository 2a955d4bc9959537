// Proxy addresses, bypass lists and WinHTTP's lists as text; then the tunnel against stand-ins that
// refuse, close, answer something that is not a proxy's, or say nothing, each failure explained.
#include <gtest/gtest.h>

#include "agente/ligacao/explicacao.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/proxy_sistema.hpp"
#include "proxy_falso.hpp"
#include "rede/endereco_proxy.hpp"
#include "rede/tunel_proxy.hpp"
#include "rede/websocket.hpp"
#include "servidor_ws.hpp"

namespace {

using namespace std::chrono_literals;
using Tipo = rede::FalhaProxy::Tipo;

TEST(EnderecoProxy, FormasAceitas) {
    struct Caso {
        const char* endereco;
        const char* nome;
        const char* porta;
        const char* usuario;
        const char* senha;
        const char* mostrado;
    };
    const Caso casos[] = {
        {"http://proxy.empresa:3128", "proxy.empresa", "3128", "", "", "http://proxy.empresa:3128"},
        {"proxy.empresa:8080", "proxy.empresa", "8080", "", "", "http://proxy.empresa:8080"},
        {" HTTP://proxy:3128/ ", "proxy", "3128", "", "", "http://proxy:3128"},
        {"http://proxy", "proxy", "80", "", "", "http://proxy:80"},
        {"http://ana:s%40nha%3A1@10.0.0.5:3128", "10.0.0.5", "3128", "ana", "s@nha:1",
         "http://***@10.0.0.5:3128"},
        {"ana:x@proxy:3128", "proxy", "3128", "ana", "x", "http://***@proxy:3128"},
        {"http://ana@[fd00::5]:3128", "fd00::5", "3128", "ana", "", "http://***@[fd00::5]:3128"},
    };
    for (const auto& c : casos) {
        const auto p = rede::analisarProxy(c.endereco);
        ASSERT_TRUE(p) << c.endereco << ": " << p.error().mensagem();
        EXPECT_EQ(p->nome, c.nome) << c.endereco;
        EXPECT_EQ(p->porta, c.porta) << c.endereco;
        EXPECT_EQ(p->usuario, c.usuario) << c.endereco;
        EXPECT_EQ(p->senha, c.senha) << c.endereco;
        EXPECT_EQ(p->mostrado, c.mostrado) << c.endereco;
    }
}

TEST(EnderecoProxy, FormasRecusadasSemMostrarASenha) {
    const std::pair<const char*, const char*> casos[] = {
        {"https://proxy:3128", "https://proxy:3128"},
        {"socks5://proxy:1080", "socks5://proxy:1080"},
        {"http://ana:segredo@proxy:3128/caminho", "http://***@proxy:3128/caminho"},
        {"http://proxy:porta", "http://proxy:porta"},
        {"http://ana:s%4@proxy:3128", "http://***@proxy:3128"},
        {"", "http://"},
    };
    for (const auto& [endereco, mostrado] : casos) {
        const auto p = rede::analisarProxy(endereco);
        ASSERT_FALSE(p) << endereco;
        EXPECT_EQ(p.error().mensagem(), std::string("endereço do proxy \"") + mostrado +
                                            "\" inválido: use http://host:porta ou "
                                            "http://usuario:senha@host:porta");
    }
}

TEST(EnderecoProxy, Excecoes) {
    struct Caso {
        const char* lista;
        const char* nome;
        bool direto;
    };
    const Caso casos[] = {
        {"", "servidor", false},
        {"*", "servidor.exemplo", true},
        {"<local>", "servidor", true},
        {"<local>", "servidor.exemplo", false},
        {".exemplo.com", "a.exemplo.com", true},
        {"exemplo.com", "exemplo.com", true},
        {"exemplo.com", "naoexemplo.com", false},
        {"*.Exemplo.COM", "b.exemplo.com", true},
        {"10.0.0.1", "10.0.0.1", true},
        {"0.0.1", "10.0.0.1", false},
        {"a.com, b.com;c.com d.com", "c.com", true},
        {"localhost,127.0.0.1", "::1", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(rede::dispensaProxy(c.lista, c.nome), c.direto) << c.lista << " / " << c.nome;
}

TEST(EnderecoProxy, CodificacaoPercentual) {
    EXPECT_EQ(rede::codificarPercentual("a-Z_9.~"), "a-Z_9.~");
    EXPECT_EQ(rede::codificarPercentual("s@n:h/a ç"), "s%40n%3Ah%2Fa%20%C3%A7");
    const auto volta = rede::analisarProxy("http://u:" + rede::codificarPercentual("s@n:h/a ç") + "@p:1");
    ASSERT_TRUE(volta);
    EXPECT_EQ(volta->senha, "s@n:h/a ç");
}

TEST(ListaProxyWinHTTP, EntradaPorTipoDeEndereco) {
    struct Caso {
        const char* lista;
        bool seguro;
        const char* entrada;
    };
    const Caso casos[] = {
        {"proxy:3128", true, "proxy:3128"},
        {"proxy:3128", false, "proxy:3128"},
        {"http=p1:80;https=p2:443", true, "p2:443"},
        {"http=p1:80;https=p2:443", false, "p1:80"},
        {"https=p2:443", false, ""},
        {"socks=s:1080 http=p1:80", false, "p1:80"},
        {"", true, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(plataforma::entradaDaListaProxy(c.lista, c.seguro), c.entrada)
            << c.lista << " " << c.seguro;
}

const char* const servidorAtras = "ws://servidor.exemplo:8443/agente";

nucleo::Erro falhaPeloProxy(const std::string& proxy, rede::TemposConexao tempos = {}) {
    auto c =
        rede::Conexao::discar(nucleo::Contexto::fundo(), servidorAtras, {.tempos = tempos, .proxy = proxy});
    EXPECT_FALSE(c);
    return c ? nucleo::Erro("conectou") : c.error();
}

TEST(TunelProxy, RecusasERespostasQueNaoSaoDeProxy) {
    const std::string pedidoSemCredenciais =
        "CONNECT servidor.exemplo:8443 HTTP/1.1\r\nHost: servidor.exemplo:8443\r\n\r\n";
    const std::string pedidoComCredenciais =
        "CONNECT servidor.exemplo:8443 HTTP/1.1\r\nHost: servidor.exemplo:8443\r\nProxy-Authorization: Basic "
        "YW5hOnMzbmhh\r\n\r\n";
    struct Caso {
        const char* nome;
        std::string resposta;
        bool comCredenciais;
        Tipo tipo;
        int status;
        std::string frase;  // %s: the proxy as shown
    };
    const Caso casos[] = {
        {"407 sem usuário", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
         false, Tipo::pediuAutenticacao, 407,
         "o proxy %s pede usuário e senha (407): informe-os com \"connector-tavrino configurar -proxy "
         "http://usuario@host:porta\", que pergunta a senha sem mostrá-la"},
        {"407 com usuário", "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", true,
         Tipo::recusouAutenticacao, 407,
         "o proxy %s recusou o usuário e a senha (407): confira-os e informe de novo com \"connector-tavrino "
         "configurar -proxy http://usuario@host:porta\", que pergunta a senha sem mostrá-la"},
        {"401 com usuário", "HTTP/1.1 401 Unauthorized\r\n\r\n", true, Tipo::recusouAutenticacao, 401,
         "o proxy %s recusou o usuário e a senha (401): confira-os e informe de novo com \"connector-tavrino "
         "configurar -proxy http://usuario@host:porta\", que pergunta a senha sem mostrá-la"},
        {"403", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", false, Tipo::proibiu, 403,
         "o proxy %s bloqueou a saída para ws://servidor.exemplo:8443/agente (403): peça ao responsável pela "
         "rede para liberar o endereço do servidor de biometria no proxy"},
        {"502", "HTTP/1.1 502 Bad Gateway\r\n\r\n", false, Tipo::destinoInacessivel, 502,
         "o proxy %s não conseguiu chegar ao servidor em ws://servidor.exemplo:8443/agente (HTTP 502): "
         "confira "
         "a URL; o servidor de biometria pode estar fora do ar"},
        {"servidor web", "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\n\r\n", false, Tipo::naoEProxy, 405,
         "o endereço %s não é de um proxy HTTP: confira o endereço e a porta do proxy com o responsável pela "
         "rede (proxy definido em: configuração do posto)"},
        {"outro protocolo", "SSH-2.0-OpenSSH_9.2p1\r\n", false, Tipo::naoEProxy, 0,
         "o endereço %s não é de um proxy HTTP: confira o endereço e a porta do proxy com o responsável pela "
         "rede (proxy definido em: configuração do posto)"},
        {"fecha sem responder", "", true, Tipo::naoEProxy, 0,
         "o endereço %s não é de um proxy HTTP: confira o endereço e a porta do proxy com o responsável pela "
         "rede (proxy definido em: configuração do posto)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::ProxyFalso falso(c.resposta);
        const std::string porta = std::to_string(falso.porta());
        const std::string proxy =
            (c.comCredenciais ? "http://ana:s3nha@127.0.0.1:" : "http://127.0.0.1:") + porta;
        const std::string mostrado =
            (c.comCredenciais ? "http://***@127.0.0.1:" : "http://127.0.0.1:") + porta;
        const nucleo::Erro erro = falhaPeloProxy(proxy);
        const auto* falha = erro.procurar<rede::FalhaProxy>();
        ASSERT_NE(falha, nullptr) << erro.mensagem();
        EXPECT_EQ(falha->tipo, c.tipo);
        EXPECT_EQ(falha->status, c.status);
        EXPECT_EQ(falha->proxy, mostrado);
        EXPECT_EQ(falha->origem, "configuração do posto");
        EXPECT_EQ(agente::explicarErroConexao(erro, servidorAtras), nucleo::formatar(c.frase, mostrado));
        EXPECT_EQ(erro.mensagem().find("s3nha"), std::string::npos) << erro.mensagem();
        EXPECT_EQ(falso.pedidos(),
                  std::vector<std::string>{c.comCredenciais ? pedidoComCredenciais : pedidoSemCredenciais});
    }
}

TEST(TunelProxy, ProxyQueNaoResponde) {
    teste::ServidorWS mudo([](teste::SessaoServidor&) {}, {.mudo = true});
    std::string semNinguem;
    {
        teste::ProxyFalso fechado("");
        semNinguem = "http://127.0.0.1:" + std::to_string(fechado.porta());
    }
    const std::string enderecos[] = {"http://" + mudo.url("").substr(5), semNinguem};
    for (const auto& proxy : enderecos) {
        SCOPED_TRACE(proxy);
        const nucleo::Erro erro = falhaPeloProxy(proxy, {.abertura = 300ms});
        const auto* falha = erro.procurar<rede::FalhaProxy>();
        ASSERT_NE(falha, nullptr) << erro.mensagem();
        EXPECT_EQ(falha->tipo, Tipo::semResposta);
        EXPECT_EQ(
            agente::explicarErroConexao(erro, servidorAtras),
            "o proxy " + proxy +
                " não respondeu: confira o endereço e a porta do proxy e se ele está no ar (proxy definido "
                "em: configuração do posto)");
    }
}

}  // namespace
