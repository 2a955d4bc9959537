// The panel over real HTTP on the loopback.
#include "agente/bandeja/servir_interface.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "plataforma/canal_http.hpp"
#include "rede/cliente_http.hpp"

namespace {

using namespace std::chrono_literals;

struct Endereco {
    std::string host;
    std::uint16_t porta;
    std::string segredo;
};

Endereco decompor(const std::string& endereco) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(endereco, m, std::regex(R"(http://(127\.0\.0\.1:(\d+))/([0-9a-f]{32})/)")))
        << endereco;
    if (m.empty()) return {};
    return {m[1], static_cast<std::uint16_t>(std::stoi(m[2])), m[3]};
}

// Sets only the estado provider, so tests should ask for nothing else. The situation tells one
// panel's answers from another's. The panel serves only while the returned object lives.
agente::PainelServido servir(agente::SituacaoPosto situacao) {
    agente::InterfaceWeb web;
    web.estado = [situacao] { return agente::Estado{.Situacao = situacao}; };
    auto painel = agente::servirInterface(std::move(web));
    EXPECT_TRUE(painel) << painel.error().mensagem();
    return painel ? std::move(*painel) : agente::PainelServido{};
}

// The secret is separate from the address so that one panel can be asked with the other's secret.
// Each call opens its own connection.
nucleo::Resultado<rede::RespostaHTTP> pedirEstado(const Endereco& e, const std::string& segredoDoPainel) {
    auto canal = plataforma::discarTCPLocal(e.porta);
    if (!canal) return nucleo::falha(canal.error());
    // Bounds the exchange, so a panel that never answers fails the test instead of hanging it.
    const auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), 60s);
    return rede::trocarHTTP(
        ctx, **canal,
        {"GET", "/" + segredoDoPainel + "/api/estado", "", {{"Host", e.host}, {"X-Conector", "1"}}});
}

TEST(ServirInterface, DoisPaineisTemPortasESegredosProprios) {
    // Both panels stay alive through the test, so their ports must differ.
    agente::PainelServido a = servir(agente::SituacaoPosto::online);
    agente::PainelServido b = servir(agente::SituacaoPosto::erro);
    const Endereco ea = decompor(a.endereco), eb = decompor(b.endereco);
    EXPECT_NE(ea.porta, eb.porta);
    EXPECT_NE(ea.segredo, eb.segredo);

    const struct {
        const Endereco& painel;
        const std::string& segredo;
        int status;
        std::string inicio;
    } casos[] = {
        {ea, ea.segredo, 200, R"({"situacao":"online",)"},
        {eb, eb.segredo, 200, R"({"situacao":"erro",)"},
        {ea, eb.segredo, 404, "404 page not found\n"},
        {eb, ea.segredo, 404, "404 page not found\n"},
    };
    for (const auto& c : casos) {
        auto r = pedirEstado(c.painel, c.segredo);
        ASSERT_TRUE(r) << r.error().mensagem();
        EXPECT_EQ(r->status, c.status);
        EXPECT_TRUE(r->corpo.starts_with(c.inicio)) << r->corpo;
    }
}

TEST(ServirInterface, PainelDesfeitoNaoAtendeMais) {
    Endereco e;
    {
        agente::PainelServido p = servir(agente::SituacaoPosto::online);
        e = decompor(p.endereco);
        // Shows that the address worked, so the failure after the block comes from the panel's
        // destruction.
        ASSERT_TRUE(pedirEstado(e, e.segredo));
    }
    EXPECT_FALSE(pedirEstado(e, e.segredo));
}

}  // namespace
