// The station's data in a folder of the test, libfprint's virtual reader, the Node.js test server with
// one valid token, and the service role of the real executable, started by the test. At the end the
// service gets SIGTERM, and must end with 0, log its stop and leave a readable station file.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>

#include "../agente/captura/imagem_digital.hpp"
#include "../agente/captura/linux/dispositivo_virtual.hpp"
#include "../agente/diagnostico/linux/processo_vestrio.hpp"
#include "../apoio/ambiente.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/config/registro.hpp"
#include "plataforma/arquivos.hpp"
#include "servidor_node.hpp"

namespace teste {

class PostoDeTeste : public ::testing::Test {
  protected:
    static constexpr const char* kToken = "tok-posto";

    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "a imagem pura do dedo e a chave do token são só do administrador (root)";
    }

    void TearDown() override {
        if (!servico) return;
        servico->sinal(SIGTERM);
        const auto r = servico->esperar(std::chrono::seconds(20));
        EXPECT_EQ(r.codigo, 0) << r.erros;
        EXPECT_TRUE(log().ends_with(" serviço parado\n")) << log();
        EXPECT_TRUE(agente::lerConfigPosto(agente::caminhoConfigPosto()).has_value())
            << "o arquivo do posto ficou inteiro";
    }

    // The service reads its address and token from the station file only.
    static MudancasAmbiente ambienteServico() {
        return {{"BIOMETRIA_SERVIDOR_URL", std::nullopt}, {"BIOMETRIA_POSTO_TOKEN", std::nullopt}};
    }

    void iniciarServico() {
        servico.emplace(std::vector<std::string>{"servico"}, ambienteServico(), "", envoltorioServico);
    }

    static std::string log() { return plataforma::lerArquivo(agente::caminhoLog()).value_or(""); }
    // The log's last lines, for failure messages of long tests.
    static std::string fimDoLog(std::size_t linhas = 15) {
        const std::string tudo = log();
        std::size_t inicio = tudo.size();
        for (std::size_t n = 0; n <= linhas; ++n) {
            if (inicio == 0) return tudo;
            inicio = tudo.rfind('\n', inicio - 1);
            if (inicio == std::string::npos) return tudo;
        }
        return tudo.substr(inicio + 1);
    }

    // Puts the finger on the reader until the server gets the answer to the pending request: its event
    // ("captura", or "erro_captura" when the reading failed), or an empty object when none came.
    boost::json::object entregarDedo() {
        auto resposta = std::async(std::launch::async, [this] {
            return node->esperarUmDe({"captura", "erro_captura"}, std::chrono::seconds(30));
        });
        leitor.entregar(
            imagem, [&] { return resposta.wait_for(std::chrono::seconds(0)) != std::future_status::ready; },
            std::chrono::seconds(30));
        return resposta.get();
    }

    // The request id of a capture the server received; empty for anything else.
    static std::string idDaCaptura(const boost::json::object& evento) {
        const auto* nome = evento.if_contains("evento");
        if (nome == nullptr || *nome != "captura") return "";
        return std::string(evento.at("pedido_id").as_string());
    }

    // The server asks for capture `id` and the finger comes; the id of the capture received.
    std::string capturar(const std::string& id) {
        node->comando("capturar " + id);
        return idDaCaptura(entregarDedo());
    }

    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    DispositivoVirtual leitor;
    const plataforma::ImagemCinza imagem = imagemDeDigital();
    std::optional<ServidorNode> node{std::in_place, std::vector<std::string>{"--token", kToken}};
    std::optional<ProcessoVestrio> servico;
    // What starts the service (umockdev-run replaying a recorded reader); empty, it starts by itself.
    std::vector<std::string> envoltorioServico;
};

// The service paired with the test server and online.
class PostoOnline : public PostoDeTeste {
  protected:
    void SetUp() override {
        PostoDeTeste::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node->url(), kToken).has_value());
        iniciarServico();
        ASSERT_FALSE(node->esperar("sessao", std::chrono::seconds(20)).empty())
            << servico->esperar(std::chrono::seconds(0)).erros;
        ASSERT_EQ(esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
    }
};

}  // namespace teste
