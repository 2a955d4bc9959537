/*
 * Drives the panel's request handler directly, without sockets: each test builds a request, passes
 * it to ServeHTTP and compares status, headers and body. The panel's data comes from replaceable
 * provider functions, which here return fixed values and count their calls, so a refused request
 * can be shown to have reached none of them. A large table covers access rules and routes; smaller
 * tests cover the filled page, failures of the providers and the making of new secrets.
 */
#include "agente/bandeja/interface_web.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "agente/produto.hpp"

namespace {

using rede::PedidoHTTP;
using rede::RespostaHTTP;

// Has the form the last test demands of novoSegredo: 32 lowercase hexadecimal digits.
constexpr const char* segredo = "0123456789abcdef0123456789abcdef";
// Compared with the Host header as a whole: the same address without the port, or localhost with
// the right port, is refused.
constexpr const char* host = "127.0.0.1:41234";
// The final slash belongs to the panel's root; the path without it answers 404.
const std::string raiz = std::string("/") + segredo + "/";

const char* const politica =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'";

// A panel whose providers answer fixed values and count their calls.
struct PainelDeTeste {
    // Raised by the provider lambdas through a captured this, so a PainelDeTeste must stay where
    // it was built: in a copy, the lambdas would still count in the original.
    int chamadas = 0;
    // Filled by position: secret, host, then the providers for state, diagnosis, reading test and
    // support package. Reordering the fields of InterfaceWeb breaks this list.
    agente::InterfaceWeb web{
        segredo,
        host,
        [this] {
            ++chamadas;
            return agente::Estado{.Situacao = agente::SituacaoPosto::online, .Leituras = 2, .Versao = "v"};
        },
        [this] {
            ++chamadas;
            return nucleo::Resultado<std::vector<agente::Verificacao>>(
                {agente::passou("Leitor <USB>", "achado"), agente::falhou("WBF", "sem unidade", "instale")});
        },
        [this] {
            ++chamadas;
            // An error here means the check could not be run, which answers 502; a check that ran
            // and failed is an ordinary value and answers 200.
            return nucleo::Resultado<agente::Verificacao>(
                nucleo::falha(nucleo::Erro("serviço do conector respondeu Internal Server Error")));
        },
        [this] {
            ++chamadas;
            // The length is given because the data holds a zero byte: without it the string would
            // stop after 4 of its 8 bytes.
            return nucleo::Resultado<std::string>(std::string("PK\x03\x04\0zip", 8));
        },
    };

    // Sends one request through the handler and returns what it wrote. Passing nullopt leaves the
    // header out altogether, which differs from sending it empty; by default the Host is right and
    // X-Conector is missing.
    RespostaHTTP pedir(std::string metodo, std::string caminho, std::optional<std::string> hostPedido = host,
                       std::optional<std::string> conector = std::nullopt) {
        PedidoHTTP p{std::move(metodo), caminho, caminho, {}};
        if (hostPedido) p.cabecalhos.emplace_back("Host", *hostPedido);
        if (conector) p.cabecalhos.emplace_back("X-Conector", *conector);
        RespostaHTTP r;
        web.ServeHTTP(p, r);
        return r;
    }
};

// Gives the first header of that name, ignoring case. The marker for a missing one keeps it apart
// from a header that is present but empty.
std::string cabecalho(const RespostaHTTP& r, std::string_view nome) {
    for (const auto& [n, v] : r.cabecalhos)
        if (nucleo::igualSemCaixa(n, nome)) return v;
    return "(ausente)";
}

// Counts repeats, which cabecalho cannot see because it stops at the first match.
int vezes(const RespostaHTTP& r, std::string_view nome) {
    int n = 0;
    for (const auto& c : r.cabecalhos)
        n += nucleo::igualSemCaixa(c.first, nome) ? 1 : 0;
    return n;
}

struct CasoAcesso {
    const char* nome;
    std::string metodo;
    std::string caminho;
    std::optional<std::string> host;
    std::optional<std::string> conector;
    int status;
    std::string tipo;
    std::string corpo;  // the whole body for text and JSON; the start of it for the page and files
    bool seguranca;     // the five security headers are set
    int chamadas;       // provider calls the request makes
};

const std::string texto = "text/plain; charset=utf-8";
const std::string json = "application/json; charset=utf-8";
const std::string naoEncontrada = "404 page not found\n";

// The table also fixes the order of the checks. A wrong host or path prefix is refused without the
// security headers; inside the panel's root every answer carries them. Under api/, X-Conector must
// be exactly "1" and is checked before the route: the bare api/ path gives 403 without it and 404
// with it. Only a matching route and method calls a provider, and then once.
TEST(InterfaceWeb, RegrasDeAcesso) {
    // The provider leaves both times unset, and they are written as year 1 rather than left out.
    // The line break at the end is part of the body.
    const std::string estado =
        R"({"situacao":"online","desde":"0001-01-01T00:00:00Z","leituras":2,"ultima_leitura":"0001-01-01T00:00:00Z","versao":"v"})"
        "\n";
    const std::string diagnostico =
        R"([{"Nome":"Leitor \u003cUSB\u003e","OK":true,"Aviso":false,"Detalhe":"achado","Solucao":""},)"
        R"({"Nome":"WBF","OK":false,"Aviso":false,"Detalhe":"sem unidade","Solucao":"instale"}])"
        "\n";
    const std::string falhaLeitura = R"({"erro":"serviço do conector respondeu Internal Server Error"})"
                                     "\n";
    const std::string html = "text/html; charset=utf-8";
    const std::string api = raiz + "api/";
    // clang-format off
    const CasoAcesso casos[] = {
        {"página",                     "GET",  raiz,                 host,              {},     200, html, "<!DOCTYPE html>", true, 0},
        {"página com POST",            "POST", raiz,                 host,              {},     200, html, "<!DOCTYPE html>", true, 0},
        {"script",                     "GET",  raiz + "app.js",      host,              {},     200, "text/javascript; charset=utf-8", "\"use strict\";", true, 0},
        {"estilo",                     "HEAD", raiz + "estilo.css",  host,              {},     200, "text/css; charset=utf-8", ":root", true, 0},
        {"ícone",                      "GET",  raiz + "icone.svg",   host,              {},     200, "image/svg+xml", "<svg", true, 0},
        {"logo não é servido",         "GET",  raiz + "logo.svg",    host,              {},     404, texto, naoEncontrada, true, 0},
        {"modelo não é servido",       "GET",  raiz + "pagina.html", host,              {},     404, texto, naoEncontrada, true, 0},
        {"outro arquivo",              "GET",  raiz + "x",           host,              {},     404, texto, naoEncontrada, true, 0},
        {"host localhost",             "GET",  raiz,                 "localhost:41234", {},     403, texto, "host inválido\n", false, 0},
        {"host sem porta",             "GET",  raiz,                 "127.0.0.1",       {},     403, texto, "host inválido\n", false, 0},
        {"sem host",                   "GET",  api + "estado",       std::nullopt,      "1",    403, texto, "host inválido\n", false, 0},
        {"sem a barra final",          "GET",  "/" + std::string(segredo), host,        {},     404, texto, naoEncontrada, false, 0},
        {"outro segredo",              "GET",  "/fedcba9876543210fedcba9876543210/", host, {}, 404, texto, naoEncontrada, false, 0},
        {"raiz do servidor",           "GET",  "/",                  host,              {},     404, texto, naoEncontrada, false, 0},
        {"estado",                     "GET",  api + "estado",       host,              "1",    200, json, estado, true, 1},
        {"estado sem X-Conector",      "GET",  api + "estado",       host,              {},     403, texto, "requisição recusada\n", true, 0},
        {"estado com X-Conector true", "GET",  api + "estado",       host,              "true", 403, texto, "requisição recusada\n", true, 0},
        {"estado com POST",            "POST", api + "estado",       host,              "1",    404, texto, naoEncontrada, true, 0},
        {"diagnóstico",                "GET",  api + "diagnostico",  host,              "1",    200, json, diagnostico, true, 1},
        {"teste de leitura com GET",   "GET",  api + "testar-leitura", host,            "1",    404, texto, naoEncontrada, true, 0},
        {"teste de leitura que falha", "POST", api + "testar-leitura", host,            "1",    502, json, falhaLeitura, true, 1},
        {"api vazia",                  "GET",  api,                  host,              "1",    404, texto, naoEncontrada, true, 0},
        {"api vazia sem X-Conector",   "GET",  api,                  host,              {},     403, texto, "requisição recusada\n", true, 0},
        {"rota desconhecida",          "POST", api + "recarregar",   host,              "1",    404, texto, naoEncontrada, true, 0},
        {"pacote de suporte",          "GET",  api + "pacote-suporte", host,            "1",    200, "application/zip", std::string("PK\x03\x04\0zip", 8), true, 1},
        {"pacote sem X-Conector",      "GET",  api + "pacote-suporte", host,            {},     403, texto, "requisição recusada\n", true, 0},
        {"pacote com POST",            "POST", api + "pacote-suporte", host,            "1",    404, texto, naoEncontrada, true, 0},
    };
    // clang-format on
    for (const CasoAcesso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new panel for each case, so that chamadas starts at zero.
        PainelDeTeste p;
        const RespostaHTTP r = p.pedir(c.metodo, c.caminho, c.host, c.conector);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(cabecalho(r, "Content-Type"), c.tipo);
        // Text and JSON must match to the last byte; for the page, its files and the zip only the
        // start is compared, so their content can grow without touching the table.
        if (c.tipo == texto || c.tipo == json) {
            EXPECT_EQ(r.corpo, c.corpo);
        } else {
            EXPECT_TRUE(r.corpo.starts_with(c.corpo)) << r.corpo.substr(0, 80);
        }
        EXPECT_EQ(p.chamadas, c.chamadas);
        EXPECT_EQ(cabecalho(r, "Content-Security-Policy"), c.seguranca ? politica : "(ausente)");
        EXPECT_EQ(cabecalho(r, "X-Frame-Options"), c.seguranca ? "DENY" : "(ausente)");
        EXPECT_EQ(cabecalho(r, "Referrer-Policy"), c.seguranca ? "no-referrer" : "(ausente)");
        EXPECT_EQ(cabecalho(r, "Cache-Control"), c.seguranca ? "no-store" : "(ausente)");
        // Plain text answers carry nosniff even when the other security headers are missing, as in
        // the refusal of a wrong host.
        EXPECT_EQ(cabecalho(r, "X-Content-Type-Options"),
                  c.seguranca || c.tipo == texto ? "nosniff" : "(ausente)");
        // A 404 inside the panel is both plain text and covered by the security headers, two
        // reasons for nosniff, yet the header must appear once.
        for (const auto& [nome, valor] : r.cabecalhos)
            EXPECT_EQ(vezes(r, nome), 1) << nome;
    }
}

TEST(InterfaceWeb, PaginaTemOLogoEmbutidoEAVersaoDoProcesso) {
    PainelDeTeste p;
    const RespostaHTTP r = p.pedir("GET", raiz);
    ASSERT_EQ(r.status, 200);
    // The svg tag directly after the link's opening tag shows that the logo went in as markup;
    // escaped, it would begin with &lt;svg.
    EXPECT_NE(r.corpo.find(R"(aria-label="Abrir o site do Tavrino Didora"><svg )"), std::string::npos);
    EXPECT_NE(r.corpo.find(std::string("Vestrio · versão ") + agente::versao + "</p>"), std::string::npos);
    // No placeholder may be left unfilled.
    EXPECT_EQ(r.corpo.find("{{"), std::string::npos);
}

TEST(InterfaceWeb, TesteDeLeituraQuePassaOuFalhaNaVerificacaoResponde200) {
    PainelDeTeste p;
    // Providers can be replaced after construction; the next request uses the new one.
    p.web.testarLeitura = [] {
        return nucleo::Resultado<agente::Verificacao>(
            agente::falhou("Leitura de teste", "nenhum dedo em 30 s", "encoste o dedo & tente de novo"));
    };
    const RespostaHTTP r = p.pedir("POST", raiz + "api/testar-leitura", host, "1");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo,
              R"({"Nome":"Leitura de teste","OK":false,"Aviso":false,"Detalhe":"nenhum dedo em 30 s",)"
              R"("Solucao":"encoste o dedo \u0026 tente de novo"})"
              "\n");
}

TEST(InterfaceWeb, PacoteBaixaComNomeOuDizPorQueNaoSaiu) {
    PainelDeTeste p;
    RespostaHTTP r = p.pedir("GET", raiz + "api/pacote-suporte", host, "1");
    EXPECT_EQ(cabecalho(r, "Content-Disposition"), "attachment; filename=\"vestrio-suporte.zip\"");
    p.web.pacoteSuporte = [] {
        return nucleo::Resultado<std::string>(
            nucleo::falha(nucleo::Erro("o serviço do conector não respondeu em 1m30s")));
    };
    r = p.pedir("GET", raiz + "api/pacote-suporte", host, "1");
    // The same panel now fails: the provider's message goes out as JSON with 502.
    EXPECT_EQ(r.status, 502);
    EXPECT_EQ(r.corpo, R"({"erro":"o serviço do conector não respondeu em 1m30s"})"
                       "\n");
    // With this header still set, a browser would save the error as if it were the zip.
    EXPECT_EQ(cabecalho(r, "Content-Disposition"), "(ausente)");
}

// All 20 secrets must differ. With 32 random hexadecimal digits (128 bits) a chance repeat is
// practically impossible, so a failure here points to the generator.
TEST(InterfaceWeb, SegredoNovoTem32DigitosHexadecimaisMinusculosESempreMuda) {
    std::set<std::string> vistos;
    for (int i = 0; i < 20; ++i) {
        auto s = agente::novoSegredo();
        ASSERT_TRUE(s) << s.error().mensagem();
        EXPECT_EQ(s->size(), 32u);
        // Searches for the first character outside the set, so npos means that all are lowercase
        // hexadecimal digits.
        EXPECT_EQ(s->find_first_not_of("0123456789abcdef"), std::string::npos) << *s;
        vistos.insert(*s);
    }
    EXPECT_EQ(vistos.size(), 20u);
}

}  // namespace
