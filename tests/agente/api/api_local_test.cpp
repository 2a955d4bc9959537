// The local API over the real local channel (a Unix socket in a temporary data folder on Linux, the
// named pipe under Wine), served by the handler and reached by the client.
#include "agente/api/api_local.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "../../apoio/ambiente.hpp"
#include "agente/api/cliente_local.hpp"
#include "agente/api/registros_json.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/canal_http.hpp"
#include "rede/cliente_http.hpp"
#include "rede/servidor_http.hpp"

using namespace agente;
using namespace std::chrono_literals;

namespace {

// The "<", ">" and "&" are there on purpose: the JSON writer escapes them, so the texts show
// whether they survive the trip through the channel.
const std::vector<Verificacao> diagnosticoFixo{
    passou("Leitor USB e driver", "ok <1>"), falhou("Conexão com o servidor", "recusada & fechada", "ligue")};
const Verificacao leituraFixa = passouComAviso("Leitura de teste", "12 minúcias");
// Bytes of any value, a NUL and a line feed among them, pass through unchanged.
const std::string pacoteFixo = std::string("PK\x03\x04\0\n\xff", 7) + "pacote";

// Serves api_ on the real local channel, with fixed records behind it. Member order matters:
// pasta_ must exist before programData_ points the environment at it, and api_ comes last because
// it uses the members above it.
class ApiLocalTeste : public ::testing::Test {
  protected:
    // Brings the panel to online and counts a reading, so that /estado carries more than default
    // values.
    ApiLocalTeste() {
        painel_.Conectado("wss://exemplo.test/agente");
        painel_.LeituraFeita();
    }

    // Returns null when the channel cannot be opened, with the failure already recorded; callers
    // stop on it with ASSERT_TRUE.
    std::unique_ptr<rede::ServidorHTTP> servir(rede::ManipuladorHTTP m) {
        auto s = rede::ServidorHTTP::ouvirCanalLocal(std::move(m));
        EXPECT_TRUE(s.has_value()) << s.error().mensagem();
        return s ? std::move(*s) : nullptr;
    }

    // The handler uses this fixture's api_, so the server must be gone before the fixture is. Each
    // test keeps it in a local variable, which sees to that.
    std::unique_ptr<rede::ServidorHTTP> servirApi() {
        return servir([this](const rede::PedidoHTTP& p, rede::RespostaHTTP& r) { api_.ServeHTTP(p, r); });
    }

    apoio::PastaTemporaria pasta_;
    apoio::AmbienteTemporario programData_{"ProgramData", plataforma::textoCaminho(pasta_.caminho())};
    // The clock stands still, so a state taken for comparison carries the same times as the one
    // served.
    Painel painel_{[] { return nucleo::Instante(std::chrono::seconds(1781000000)); }};
    // Atomic because the server's connection threads increment it while the test thread reads it.
    std::atomic<int> recargas_ = 0;
    // api_ reaches this and pacote_ through the fixture at each call, so a test can replace them
    // after construction. Neither has a lock: the tests replace them before the server starts.
    std::function<std::vector<Verificacao>()> diagnosticar_ = [] { return diagnosticoFixo; };
    std::function<nucleo::Resultado<std::string>()> pacote_ = [] { return pacoteFixo; };
    apiLocal api_{painel_, [this] { return diagnosticar_(); }, [] { return leituraFixa; },
                  [this] { ++recargas_; }, [this] { return pacote_(); }};
};

// Sends one raw request on a connection of its own. Unlike the client, it takes any method and
// target, which the table needs for cases such as "get" or "/estado/". The 30 seconds turn a
// server that never answers into a failure instead of a test that hangs.
nucleo::Resultado<rede::RespostaHTTP> pedir(const std::string& metodo, const std::string& alvo) {
    const auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), 30s);
    auto canal = plataforma::discarCanalLocal(ctx);
    if (!canal) return nucleo::falha(canal.error());
    return rede::trocarHTTP(ctx, **canal, {metodo, alvo, "", {{"Host", "conector"}}});
}

}  // namespace

// Pins the status, type and body of each route, and how near misses are told apart. A wrong method
// gives 405 on /testar-leitura and /recarregar but 404 on the other routes. Paths and methods
// match exactly, case and final slash included, while a query is ignored.
TEST_F(ApiLocalTeste, TabelaDeRotas) {
    auto servidor = servirApi();
    ASSERT_TRUE(servidor);
    const std::string json = "application/json; charset=utf-8";
    const std::string texto = "text/plain; charset=utf-8";
    const std::string naoEncontrado = "404 page not found\n";
    struct Caso {
        std::string metodo, alvo;
        int status;
        std::string tipo, corpo;
    };
    // The JSON bodies end in a line feed that the record writers do not add, hence the "\n" joined
    // to each expected text.
    const Caso casos[] = {
        {"GET", "/estado", 200, json, jsonEstado(painel_.Atual()) + "\n"},
        {"GET", "/estado?x=1", 200, json, jsonEstado(painel_.Atual()) + "\n"},
        {"GET", "/diagnostico", 200, json, jsonVerificacoes(diagnosticoFixo) + "\n"},
        {"POST", "/testar-leitura", 200, json, jsonVerificacao(leituraFixa) + "\n"},
        {"POST", "/recarregar", 204, "", ""},
        {"POST", "/recarregar", 204, "", ""},
        {"GET", "/pacote-suporte", 200, "application/zip", pacoteFixo},
        {"POST", "/pacote-suporte", 404, texto, naoEncontrado},
        {"GET", "/testar-leitura", 405, "", ""},
        {"PUT", "/recarregar", 405, "", ""},
        {"HEAD", "/recarregar", 405, "", ""},
        {"POST", "/estado", 404, texto, naoEncontrado},
        {"DELETE", "/diagnostico", 404, texto, naoEncontrado},
        {"GET", "/estado/", 404, texto, naoEncontrado},
        {"GET", "/Estado", 404, texto, naoEncontrado},
        {"GET", "/", 404, texto, naoEncontrado},
        {"POST", "/recarregar/agora", 404, texto, naoEncontrado},
        {"get", "/estado", 404, texto, naoEncontrado},
    };
    int recargasEsperadas = 0;
    for (const auto& c : casos) {
        const auto r = pedir(c.metodo, c.alvo);
        ASSERT_TRUE(r.has_value()) << c.metodo << " " << c.alvo << ": " << r.error().mensagem();
        EXPECT_EQ(r->status, c.status) << c.metodo << " " << c.alvo;
        const std::string* tipo = r->cabecalho("Content-Type");
        // A missing header reads as "", so the 204 and 405 rows also check that no content type is
        // announced.
        EXPECT_EQ(tipo ? *tipo : "", c.tipo) << c.metodo << " " << c.alvo;
        EXPECT_EQ(r->corpo, c.corpo) << c.metodo << " " << c.alvo;
        if (c.status == 404) {
            EXPECT_NE(r->cabecalho("X-Content-Type-Options"), nullptr);
        }
        if (c.tipo == "application/zip") {
            const std::string* nome = r->cabecalho("Content-Disposition");
            EXPECT_EQ(nome ? *nome : "", "attachment; filename=\"vestrio-suporte.zip\"");
        }
        // The condition adds 1 or 0. The two POST rows make the total 2, and the PUT and HEAD
        // rows, answered 405, must not trigger a reload.
        recargasEsperadas += c.alvo == "/recarregar" && c.status == 204;
    }
    EXPECT_EQ(recargas_, recargasEsperadas);
}

// The same records as above, now through the client. They are compared as JSON text, which covers
// each field the writers put out without needing an equality operator.
TEST_F(ApiLocalTeste, ClienteTrazOsRegistrosDoServico) {
    auto servidor = servirApi();
    ASSERT_TRUE(servidor);
    const auto cliente = novoClienteLocal();
    const Estado e = cliente.Estado();
    EXPECT_EQ(jsonEstado(e), jsonEstado(painel_.Atual()));
    const auto lista = cliente.Diagnostico();
    ASSERT_TRUE(lista.has_value()) << lista.error().mensagem();
    EXPECT_EQ(jsonVerificacoes(*lista), jsonVerificacoes(diagnosticoFixo));
    const auto leitura = cliente.TestarLeitura();
    ASSERT_TRUE(leitura.has_value()) << leitura.error().mensagem();
    EXPECT_EQ(jsonVerificacao(*leitura), jsonVerificacao(leituraFixa));
    EXPECT_TRUE(cliente.Recarregar().has_value());
    // Recarregar only reports that the service accepted the request; the counter shows that the
    // callback really ran, and once.
    EXPECT_EQ(recargas_, 1);
    const auto pacote = cliente.PacoteSuporte();
    ASSERT_TRUE(pacote.has_value()) << pacote.error().mensagem();
    EXPECT_EQ(*pacote, pacoteFixo);
}

// A package that cannot be built answers 500 with the reason as its body. The raw request sees
// that reason, while the client's error gives only the name of the status.
TEST_F(ApiLocalTeste, PacoteQueNaoSaiEhErro500ComOMotivo) {
    pacote_ = [] {
        return nucleo::Resultado<std::string>(nucleo::falha(nucleo::Erro("zip: pacote maior que 4 GiB")));
    };
    auto servidor = servirApi();
    ASSERT_TRUE(servidor);
    const auto r = pedir("GET", "/pacote-suporte");
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->corpo, "zip: pacote maior que 4 GiB\n");
    const auto peloCliente = novoClienteLocal().PacoteSuporte();
    ASSERT_FALSE(peloCliente.has_value());
    EXPECT_EQ(peloCliente.error().mensagem(), "serviço do conector respondeu Internal Server Error");
}

// No server is started here, so the dial itself fails. Estado has no error to return and reports
// the failure as a state with a detail, while Diagnostico returns an error.
TEST_F(ApiLocalTeste, ServicoParadoViraSituacaoServicoParado) {
    const Estado e = novoClienteLocal().Estado();
    EXPECT_EQ(e.Situacao, SituacaoPosto::servicoParado);
    EXPECT_FALSE(e.Detalhe.empty());
    // Building the expected record from just these two fields proves that the others keep their
    // defaults.
    EXPECT_EQ(jsonEstado(e),
              jsonEstado(Estado{.Situacao = SituacaoPosto::servicoParado, .Detalhe = e.Detalhe}));
    EXPECT_FALSE(novoClienteLocal().Diagnostico().has_value());
}

// Statuses from 300 up become an error that names the status and carries erroAPILocal with its
// number. 599 has no standard name, so its text ends right after the space.
TEST_F(ApiLocalTeste, StatusDeErroViraErroAPILocal) {
    struct Caso {
        int status;
        std::string texto;
    };
    const Caso casos[] = {{500, "serviço do conector respondeu Internal Server Error"},
                          {404, "serviço do conector respondeu Not Found"},
                          {300, "serviço do conector respondeu Multiple Choices"},
                          {599, "serviço do conector respondeu "},
                          {413, "serviço do conector respondeu Request Entity Too Large"}};
    // Changed by the test between requests and read by the server's threads. It is declared before
    // the server, whose handler refers to it, and so outlives it.
    std::atomic<int> status = 0;
    auto servidor = servir([&](const rede::PedidoHTTP&, rede::RespostaHTTP& r) { r.status = status; });
    ASSERT_TRUE(servidor);
    for (const auto& c : casos) {
        status = c.status;
        const auto r = novoClienteLocal().Diagnostico();
        ASSERT_FALSE(r.has_value()) << c.status;
        EXPECT_EQ(r.error().mensagem(), c.texto);
        ASSERT_NE(r.error().procurar<erroAPILocal>(), nullptr);
        EXPECT_EQ(r.error().procurar<erroAPILocal>()->status, c.status);
    }
}

TEST_F(ApiLocalTeste, CorpoQueNaoEhOJSONEsperadoFalha) {
    // The pointer can be swapped atomically because it refers only to string literals, which live
    // as long as the program.
    std::atomic<const char*> corpo = "";
    auto servidor = servir([&](const rede::PedidoHTTP&, rede::RespostaHTTP& r) { r.corpo = corpo; });
    ASSERT_TRUE(servidor);
    // In turn: text that is not JSON, JSON that is not an object, a number where a word belongs,
    // and a date that cannot be read. Each ends as servicoParado with a detail, not as a
    // half-filled state.
    for (const char* c : {"não é JSON", "[1]", R"({"situacao": 3})", R"({"desde": "ontem"})"}) {
        corpo = c;
        const Estado e = novoClienteLocal().Estado();
        EXPECT_EQ(e.Situacao, SituacaoPosto::servicoParado) << c;
        EXPECT_FALSE(e.Detalhe.empty()) << c;
    }
    // "OK" must be a boolean; the word "sim" is refused rather than converted.
    corpo = R"({"Nome": "x", "OK": "sim"})";
    EXPECT_FALSE(novoClienteLocal().TestarLeitura().has_value());
}

// Holds a diagnosis open while asking for the state, which works only if the server handles both
// connections at the same time. entrou tells the test that the diagnosis is running, and liberar
// lets it finish. The callback may run only once, since a second set_value on entrou would throw.
TEST_F(ApiLocalTeste, DiagnosticoDemoradoNaoSeguraOEstado) {
    std::promise<void> entrou, liberar;
    auto liberado = liberar.get_future().share();
    diagnosticar_ = [&] {
        entrou.set_value();
        liberado.wait();
        return diagnosticoFixo;
    };
    auto servidor = servirApi();
    ASSERT_TRUE(servidor);
    auto diagnostico = std::async(std::launch::async, [] { return novoClienteLocal().Diagnostico(); });
    entrou.get_future().wait();
    // EXPECT and not ASSERT: leaving the test here would skip the release below, and the
    // destructor of the async future would wait for a diagnosis still blocked.
    EXPECT_EQ(novoClienteLocal().Estado().Situacao, SituacaoPosto::online);
    liberar.set_value();
    EXPECT_TRUE(diagnostico.get().has_value());
}

// The connection check must receive the address from the station's file, or servidorPadrao when
// there is no file. The environment variable set in each round holds a third address, which must
// not be the one checked.
TEST(DiagnosticoDoServico, TerminaComAConexaoAoServidorDoArquivoOuAoPadrao) {
    struct Caso {
        std::string urlNoArquivo, urlVerificada;
    };
    const Caso casos[] = {{"", servidorPadrao}, {"wss://outro.test/agente", "wss://outro.test/agente"}};
    for (const auto& c : casos) {
        apoio::PastaTemporaria pasta;
        apoio::AmbienteTemporario programData("ProgramData", plataforma::textoCaminho(pasta.caminho()));
        apoio::AmbienteTemporario ambiente("BIOMETRIA_SERVIDOR_URL", "ws://do-ambiente.test/");
        // The first case writes nothing, so the configuration file does not exist in its fresh
        // folder.
        if (!c.urlNoArquivo.empty()) {
            ASSERT_TRUE(plataforma::criarPastas(pastaDados(), 0755).has_value());
            ASSERT_TRUE(salvarConfigPosto(caminhoConfigPosto(), c.urlNoArquivo, "").has_value());
        }
        ChecagensDiagnostico checagens;
        checagens.leitorUSB = [] { return passou("leitor", ""); };
        checagens.wbf = [] { return passou("wbf", ""); };
        checagens.imagemPura = [] { return passou("imagem", ""); };
        checagens.conexao = [](const std::string& url) { return passou("conexão", url); };
        const Estado estado{.Situacao = SituacaoPosto::online};
        const auto lista = diagnosticoDoServico(estado, checagens);
        // Stops the test on a wrong size, since the lines below index the list. They also fix its
        // order: the three checks of the station, then the link, then the connection.
        ASSERT_EQ(lista.size(), 5u);
        EXPECT_EQ(lista[0].Nome, "leitor");
        EXPECT_EQ(lista[1].Nome, "wbf");
        EXPECT_EQ(lista[2].Nome, "imagem");
        EXPECT_EQ(jsonVerificacao(lista[3]), jsonVerificacao(verificarVinculo(estado)));
        EXPECT_EQ(lista[4].Detalhe, c.urlVerificada);
    }
}

// A state with reader and quality must come back from JSON unchanged. The rest covers the optional
// fields: absent is accepted, a wrong type is not.
TEST(RegistrosJSON, EstadoComLeitorEQualidadeIdaEVolta) {
    Estado e{
        .Situacao = SituacaoPosto::online, .Servidor = "wss://s/agente", .Leituras = 2, .Versao = "1.1.0"};
    e.UltimaLeitura = nucleo::Instante(std::chrono::seconds(1'700'000'000));
    e.Leitor = "Futronic FS88";
    e.Qualidade = 91;
    e.Minucias = 44;
    e.Classificacao = "boa";
    const auto lido = lerEstadoJSON(jsonEstado(e));
    ASSERT_TRUE(lido.has_value()) << lido.error().mensagem();
    EXPECT_EQ(jsonEstado(*lido), jsonEstado(e));
    EXPECT_EQ(lido->Qualidade, 91);
    // Without the key, Qualidade stays empty instead of becoming 0, which would look like a real
    // score.
    const auto antigo = lerEstadoJSON(R"({"situacao":"online","leituras":1})");
    ASSERT_TRUE(antigo.has_value());
    EXPECT_FALSE(antigo->Qualidade.has_value()) << "um serviço antigo não manda nota";
    const auto errado = lerEstadoJSON(R"({"situacao":"online","qualidade":"boa"})");
    ASSERT_FALSE(errado.has_value());
    EXPECT_EQ(errado.error().mensagem(),
              "resposta do serviço do conector em formato inesperado: número inteiro esperado");
}

// Fixes the word of each known state in both directions, as the service and its readers have to
// agree on them.
TEST(RegistrosJSON, CadaSituacaoPelaSuaPalavra) {
    const std::pair<SituacaoPosto, std::string> situacoes[] = {
        {SituacaoPosto::iniciando, "iniciando"},
        {SituacaoPosto::semConfiguracao, "sem_configuracao"},
        {SituacaoPosto::aguardandoVinculo, "aguardando_vinculo"},
        {SituacaoPosto::conectando, "conectando"},
        {SituacaoPosto::online, "online"},
        {SituacaoPosto::erro, "erro"},
        {SituacaoPosto::servicoParado, "servico_parado"},
    };
    for (const auto& [situacao, palavra] : situacoes) {
        const std::string json = jsonEstado(Estado{.Situacao = situacao, .Versao = "v"});
        // The full text also shows what is left out: empty texts such as the server or the detail
        // have no key, while a zero count and unset times are still written, the latter as year 1.
        EXPECT_EQ(json, R"({"situacao":")" + palavra +
                            R"(","desde":"0001-01-01T00:00:00Z","leituras":0,"ultima_leitura":)"
                            R"("0001-01-01T00:00:00Z","versao":"v"})");
        const auto lido = lerEstadoJSON(json);
        ASSERT_TRUE(lido.has_value()) << palavra << ": " << lido.error().mensagem();
        EXPECT_EQ(lido->Situacao, situacao) << palavra;
        EXPECT_EQ(lido->SituacaoDesconhecida, "") << palavra;
    }
}

// A word this version does not know (a service of another version) is read as it came and written back
// unchanged, so the browser panel still shows it.
TEST(RegistrosJSON, SituacaoDesconhecidaLidaComoVeioEEscritaDeVolta) {
    // "Online" and "online " differ from a known word only by case or a space and must still be
    // unknown, so matching is exact.
    for (const std::string palavra : {"situacao_nova", "Online", "online ", ""}) {
        const std::string json = R"({"situacao":")" + palavra + R"(","versao":"v"})";
        const auto lido = lerEstadoJSON(json);
        ASSERT_TRUE(lido.has_value()) << palavra << ": " << lido.error().mensagem();
        EXPECT_EQ(lido->Situacao, SituacaoPosto::desconhecida) << palavra;
        EXPECT_EQ(lido->SituacaoDesconhecida, palavra);
        // The expected record sets no Situacao, so this also pins the default one: it writes
        // whatever SituacaoDesconhecida holds.
        EXPECT_EQ(jsonEstado(*lido), jsonEstado(Estado{.SituacaoDesconhecida = palavra, .Versao = "v"}));
        EXPECT_TRUE(jsonEstado(*lido).starts_with(R"({"situacao":")" + palavra + R"(",)"))
            << jsonEstado(*lido);
    }
    // A missing key reads like an empty word and is not an error.
    const auto semSituacao = lerEstadoJSON(R"({"versao":"v"})");
    ASSERT_TRUE(semSituacao.has_value());
    EXPECT_EQ(semSituacao->Situacao, SituacaoPosto::desconhecida);
    EXPECT_TRUE(jsonEstado(*semSituacao).starts_with(R"({"situacao":"",)"));
    Estado e;
    lerSituacao(e, "situacao_nova");
    lerSituacao(e, "online");
    EXPECT_EQ(e.Situacao, SituacaoPosto::online);
    EXPECT_EQ(e.SituacaoDesconhecida, "") << "uma palavra conhecida não guarda a anterior";
}

TEST(RegistrosJSON, VerificacaoEscapadaEIdaEVolta) {
    const Verificacao v = falhou("a<b>", "c&d", "\"e\"");
    EXPECT_EQ(jsonVerificacao(v),
              R"({"Nome":"a\u003cb\u003e","OK":false,"Aviso":false,"Detalhe":"c\u0026d","Solucao":"\"e\""})");
    // An empty list must still be an array, not null.
    EXPECT_EQ(jsonVerificacoes({}), "[]");
    const auto lida = lerVerificacoesJSON(jsonVerificacoes({v, passouComAviso("x", "y")}));
    ASSERT_TRUE(lida.has_value()) << lida.error().mensagem();
    EXPECT_EQ(jsonVerificacoes(*lida), jsonVerificacoes({v, passouComAviso("x", "y")}));
    // Keys are matched without regard to case, unknown ones are skipped, and null leaves a field
    // at its default.
    const auto semChaves = lerEstadoJSON(R"({"SITUACAO": "online", "outra": 1, "detalhe": null})");
    ASSERT_TRUE(semChaves.has_value());
    EXPECT_EQ(jsonEstado(*semChaves), jsonEstado(Estado{.Situacao = SituacaoPosto::online}));
}
