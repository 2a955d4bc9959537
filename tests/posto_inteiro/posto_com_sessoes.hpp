// The service online as on a computer with logind, whose list of sessions the test writes: a stand-in
// for sd-login is preloaded into the service (apoio/linux/sessoes_substitutas.cpp) and reads the uids
// from a file of the test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "posto_de_teste.hpp"

namespace teste {

class PostoComSessoes : public PostoDeTeste {
  protected:
    void SetUp() override {
        PostoDeTeste::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(sessoes.parent_path());
        abrirSessoes({});
        ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node->url(), kToken).has_value());
        MudancasAmbiente ambiente = ambienteServico();
        ambiente["LD_PRELOAD"] = VESTRIO_SESSOES_SUBSTITUTAS;
        ambiente["VESTRIO_TESTE_SESSOES"] = plataforma::textoCaminho(sessoes);
        // A sanitized build wants its runtime first among the preloaded libraries.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ambiente["ASAN_OPTIONS"] = std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0";
        servico.emplace(std::vector<std::string>{"servico"}, ambiente);
        ASSERT_FALSE(node->esperar("sessao", std::chrono::seconds(20)).empty())
            << servico->esperar(std::chrono::seconds(0)).erros;
        ASSERT_EQ(esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
    }

    // The users with a session open from now on; the file is renamed into place, as logind writes its own.
    void abrirSessoes(const std::vector<uid_t>& uids) {
        const auto novo = sessoes.parent_path() / "uids.novo";
        {
            std::ofstream saida(novo);
            for (const uid_t uid : uids)
                saida << uid << '\n';
        }
        std::filesystem::rename(novo, sessoes);
    }

    const std::filesystem::path sessoes = pasta.caminho() / "sessoes" / "uids";
};

}  // namespace teste
