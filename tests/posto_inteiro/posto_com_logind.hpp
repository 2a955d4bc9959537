// The service online with a stand-in for logind on a bus of the test's own, which the service takes for
// the system bus (DBUS_SYSTEM_BUS_ADDRESS): the test announces the computer's sleeps and wake-ups.
#pragma once

#include <optional>

#include "linux/barramento_privado.hpp"
#include "posto_de_teste.hpp"

namespace teste {

class PostoComLogind : public PostoDeTeste {
  protected:
    void SetUp() override {
        PostoDeTeste::SetUp();
        if (IsSkipped()) return;
        logind.emplace(barramento.endereco());
        ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node->url(), kToken).has_value());
        MudancasAmbiente ambiente = ambienteServico();
        ambiente["DBUS_SYSTEM_BUS_ADDRESS"] = barramento.endereco();
        servico.emplace(std::vector<std::string>{"servico"}, ambiente);
        ASSERT_FALSE(node->esperar("sessao", std::chrono::seconds(20)).empty())
            << servico->esperar(std::chrono::seconds(0)).erros;
        ASSERT_EQ(esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
    }

    // The link goes dead without either side knowing: the server stops reading it (no pong) and keeps it
    // open (no close).
    void calarServidor() {
        node->comando("surdo");
        ASSERT_FALSE(node->esperar("surdo", std::chrono::seconds(5)).empty());
    }

    BarramentoPrivado barramento;
    std::optional<LogindSubstituto> logind;
};

}  // namespace teste
