// The station's own checks: rights, configuration, pairing state and the server's answer.
#include "agente/diagnostico/verificacoes_posto.hpp"

#include <gtest/gtest.h>

#include <future>

#include "../../apoio/processo_falso.hpp"
#include "agente/ligacao/explicacao.hpp"
#include "hub/url.hpp"
#include "servidor_ws.hpp"
#include "textos_esperados.hpp"

using namespace std::chrono_literals;
using teste::ServidorWS;
using teste::SessaoServidor;

namespace {

const std::string kSemURL =
    "rode \"connector-tavrino configurar\" com o endereço mostrado em Postos de biometria no Tavrino (ou "
    "defina "
    "BIOMETRIA_SERVIDOR_URL)";
const std::string kSemToken =
    "rode \"connector-tavrino configurar\" e cole o token do posto criado em Postos de biometria no Tavrino "
    "(ou "
    "defina BIOMETRIA_POSTO_TOKEN)";
const std::string kURLErrada = "a URL começa com ws:// ou wss:// (não http://)";

std::string erroDeNormalizacao(const std::string& url) {
    return hub::normalizarURL(url).error().mensagem();
}

}  // namespace

TEST(VerificarAdministrador, ElevadoOuNao) {
    apoio::ProcessoFalso processo;
    processo.administrador = true;
    const auto sim = agente::verificarAdministrador(processo);
    EXPECT_EQ(sim.Nome, esperado::kNomeAdministrador);
    EXPECT_TRUE(sim.OK);
    EXPECT_EQ(sim.Detalhe, esperado::kComAdministrador);
    EXPECT_EQ(sim.Solucao, "");

    processo.administrador = false;
    const auto nao = agente::verificarAdministrador(processo);
    EXPECT_EQ(nao.Nome, esperado::kNomeAdministrador);
    EXPECT_FALSE(nao.OK);
    EXPECT_EQ(nao.Detalhe, esperado::kSemAdministrador);
    EXPECT_EQ(nao.Solucao, esperado::kElevar);
}

TEST(VerificarConfiguracao, Tabela) {
    const struct {
        std::string url, token;
        bool ok;
        std::string detalhe, solucao;
    } casos[] = {
        {"", "t", false, "URL do servidor de biometria não informada", kSemURL},
        {" \t\n", "t", false, "URL do servidor de biometria não informada", kSemURL},
        {"   ", "", false, "URL do servidor de biometria não informada", kSemURL},
        {"http://servidor:8080", "t", false, erroDeNormalizacao("http://servidor:8080"), kURLErrada},
        {"ws://servidor:8080", "", false, "token do posto não informado", kSemToken},
        {"ws://servidor:8080", " \t", false, "token do posto não informado", kSemToken},
        {"ws://servidor:8080", "segredo", true, "servidor ws://servidor:8080/agente, token informado", ""},
        {"wss://servidor/biometria/agente", " s ", true,
         "servidor wss://servidor/biometria/agente, token informado", ""},
    };
    for (const auto& c : casos) {
        const auto v = agente::verificarConfiguracao(c.url, c.token);
        EXPECT_EQ(v.Nome, "Configuração do posto") << c.url;
        EXPECT_EQ(v.OK, c.ok) << c.url;
        EXPECT_FALSE(v.Aviso) << c.url;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.url;
        EXPECT_EQ(v.Solucao, c.solucao) << c.url;
        EXPECT_EQ(v.Detalhe.find("segredo"), std::string::npos) << "o token nunca aparece";
    }
}

TEST(VerificarVinculo, PelaSituacao) {
    const std::string kDesativar =
        "se este computador deixou de ser usado, desative o posto em Postos de biometria; senão, reinstale o "
        "conector";
    const std::string kDigitar =
        "no Tavrino, abra Postos de biometria e digite este código em Vincular computador";
    const struct {
        const char *situacao, *codigo;
        bool ok, aviso;
        std::string detalhe, solucao;
    } casos[] = {
        {"online", "", true, false, "computador vinculado", ""},
        {"aguardando_vinculo", "123456", true, true, "aguardando vínculo, código 123 456", kDigitar},
        {"aguardando_vinculo", "12345", true, true, "aguardando vínculo, código 12345", kDigitar},
        {"aguardando_vinculo", "", true, true, "aguardando vínculo, código ", kDigitar},
        {"erro", "", false, false, "detalhe do estado", kDesativar},
        {"sem_configuracao", "", false, false, "detalhe do estado", kDesativar},
        {"conectando", "", true, true, "ainda conectando ao Tavrino", ""},
        {"iniciando", "", true, true, "ainda conectando ao Tavrino", ""},
        {"Online", "", true, true, "ainda conectando ao Tavrino", ""},
    };
    for (const auto& c : casos) {
        agente::Estado e;
        agente::lerSituacao(e, c.situacao);
        e.Codigo = c.codigo;
        e.Detalhe = "detalhe do estado";
        const auto v = agente::verificarVinculo(e);
        EXPECT_EQ(v.Nome, "Vínculo com o Tavrino") << c.situacao;
        EXPECT_EQ(v.OK, c.ok) << c.situacao;
        EXPECT_EQ(v.Aviso, c.aviso) << c.situacao;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.situacao;
        EXPECT_EQ(v.Solucao, c.solucao) << c.situacao;
    }
}

TEST(VerificarConexao, ServidorQueAceitaFechaNormalmenteSemMensagem) {
    std::promise<std::pair<std::optional<std::string>, std::optional<teste::Fechamento>>> visto;
    ServidorWS s([&](SessaoServidor& ss) {
        auto m = ss.ler();
        visto.set_value({m, ss.fechamentoRecebido});
    });
    const std::string url = s.url("");  // the default path is added
    const auto v = agente::verificarConexao(url);
    EXPECT_EQ(v.Nome, "Conexão com o servidor de biometria");
    EXPECT_TRUE(v.OK) << v.Detalhe;
    EXPECT_EQ(v.Detalhe,
              "servidor respondeu em " + url + "/agente (o token é conferido ao rodar \"conectar\")");
    auto [mensagem, fechamento] = visto.get_future().get();
    EXPECT_EQ(mensagem, std::nullopt);
    EXPECT_EQ(fechamento, (teste::Fechamento{1000, "diagnostico"}));
}

TEST(VerificarConexao, Falhas) {
    std::string fechada;
    {
        ServidorWS s([](SessaoServidor&) {});
        fechada = s.url();
    }
    ServidorWS outro([](SessaoServidor&) {}, {.statusHTTP = 404});
    ServidorWS mudo([](SessaoServidor&) {}, {.mudo = true});

    const auto recusada = agente::verificarConexao(fechada);
    EXPECT_FALSE(recusada.OK);
    EXPECT_EQ(recusada.Detalhe, "não conectou em " + fechada);
    EXPECT_EQ(recusada.Solucao,
              "o servidor em " + fechada +
                  " não respondeu (porta fechada): confira a URL e a porta; o servidor de biometria "
                  "pode estar fora do ar");

    const auto caminhoErrado = agente::verificarConexao(outro.url());
    EXPECT_FALSE(caminhoErrado.OK);
    EXPECT_EQ(caminhoErrado.Solucao,
              "o servidor em " + outro.url() +
                  " respondeu, mas não é o de biometria (caminho errado): use a URL exata "
                  "informada no Tavrino");

    const auto semResposta = agente::verificarConexao(mudo.url(), {.tempos = {.abertura = 300ms}});
    EXPECT_FALSE(semResposta.OK);
    EXPECT_EQ(semResposta.Solucao,
              "tempo esgotado ao falar com " + mudo.url() +
                  ": firewall, antivírus ou proxy da rede pode estar bloqueando a saída");

    const auto http = agente::verificarConexao("http://127.0.0.1:8080");
    EXPECT_FALSE(http.OK);
    EXPECT_EQ(http.Detalhe, erroDeNormalizacao("http://127.0.0.1:8080"));
    EXPECT_EQ(http.Solucao, "corrija a URL em \"connector-tavrino configurar\"");
}
