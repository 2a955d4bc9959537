#include "agente/posto/servico.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "../apoio/ambiente.hpp"
#include "agente/config/registro.hpp"
#include "agente/entrada/entrada.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"

using namespace agente;
using plataforma::EstadoServico;
using plataforma::PedidoServico;

namespace {

// Plays the service manager: hands out the scripted requests and records the reports.
struct ConversaRoteirizada final : plataforma::ConversaServico {
    std::deque<PedidoServico> pedidos;
    std::vector<EstadoServico> relatos;
    void relatar(EstadoServico e) override { relatos.push_back(e); }
    std::optional<PedidoServico> proximoPedido() override {
        if (pedidos.empty()) return std::nullopt;
        const PedidoServico p = pedidos.front();
        pedidos.pop_front();
        return p;
    }
};

class Servico : public ::testing::Test {
  protected:
    void TearDown() override { nucleo::definirDestinoLog({}); }
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
};

}  // namespace

TEST_F(Servico, RelatosDoInicioAoFimELinhasDoLog) {
    ConversaRoteirizada c;
    c.pedidos = {PedidoServico::interrogar, PedidoServico::outro, PedidoServico::parar,
                 PedidoServico::interrogar};
    const plataforma::FimServico fim = executarServico(c);
    EXPECT_FALSE(fim.especifico);
    EXPECT_EQ(fim.codigo, 0u);
    const std::vector<EstadoServico> esperados = {EstadoServico::iniciando, EstadoServico::rodando,
                                                  EstadoServico::rodando, EstadoServico::parando};
    EXPECT_EQ(c.relatos, esperados);
    EXPECT_EQ(c.pedidos.size(), 1u) << "nada é lido depois do pedido de parada";

    nucleo::definirDestinoLog({});
    const std::string log = apoio::lerTexto(caminhoLog());
    EXPECT_NE(log.find(" serviço iniciado (versão 1.1.0+d9120fc)\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(" serviço parado\n")) << log;
}

TEST_F(Servico, CanalDePedidosFechadoTermina) {
    ConversaRoteirizada c;
    const plataforma::FimServico fim = executarServico(c);
    EXPECT_FALSE(fim.especifico);
    EXPECT_EQ(fim.codigo, 0u);
    EXPECT_EQ(c.relatos.back(), EstadoServico::rodando);
}
