// A reader whose driver kills the process that loads it: with libfprint 1.94 the vfs5011 driver no longer
// matches the recorded traffic, and libfprint ends the whole process from inside its main loop
// ("GLib-ERROR", SIGTRAP) while it lists the readers. Such a driver costs one listing or one capture, not
// the program: `leitores` and `diagnosticar` report the failed driver with what to do (update
// libfprint-2-2, unplug and plug the reader) and end by themselves with 1, and the station answers each
// request with an error and stays online, without restarting.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../apoio/ambiente.hpp"
#include "hub/mensagem.hpp"
#include "plataforma/arquivos.hpp"
#include "posto_no_gravado.hpp"
#include "processo_vestrio.hpp"
#include "servidor_node.hpp"

using namespace std::chrono_literals;

namespace {

const teste::LeitorGravado kVfs5011{"vfs5011", "Validity VFS5011"};

TEST(ComandoNoDriverQueAborta, RelataODriverESaiComCodigo1) {
    if (const auto motivo = teste::gravadoIndisponivel(kVfs5011); !motivo.empty()) GTEST_SKIP() << motivo;
    if (geteuid() != 0) GTEST_SKIP() << "o diagnóstico só passa inteiro para o administrador (root)";
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    // The station's server answers, so that the reader is the report's only problem.
    teste::ServidorNode node({"--token", "tok-gravado"});
    const teste::MudancasAmbiente ambiente{{"BIOMETRIA_SERVIDOR_URL", node.url()},
                                           {"BIOMETRIA_POSTO_TOKEN", "tok-gravado"}};
    for (const char* comando : {"leitores", "diagnosticar"}) {
        SCOPED_TRACE(comando);
        teste::ProcessoVestrio p({comando}, ambiente, "", teste::reproducaoDoGravado(kVfs5011));
        const auto r = p.esperar(60s);
        EXPECT_EQ(r.sinal, 0) << "morto pelo sinal " << r.sinal << "\n" << r.erros;
        EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
        EXPECT_NE((r.saida + r.erros).find("libfprint-2-2"), std::string::npos) << r.saida << r.erros;
        if (std::string(comando) == "diagnosticar") {
            EXPECT_NE(r.saida.find("[FALHA]"), std::string::npos) << "uma verificação falhou";
        }
    }
}

class ServicoNoDriverQueAborta : public teste::PostoNoGravado {
  protected:
    teste::LeitorGravado gravado() const override { return kVfs5011; }

    // The server's event for the request: its answer, or an empty object when none came in 30 s or the
    // service ended first.
    boost::json::object resposta() {
        for (int i = 0; i < 60 && servico->rodando(); ++i) {
            const auto evento = node->esperarUmDe({"captura", "erro_captura"}, 500ms);
            if (!evento.empty()) return evento;
        }
        return {};
    }
};

TEST_F(ServicoNoDriverQueAborta, CadaPedidoRecebeErroEOPostoContinuaOnline) {
    for (const std::string id : {"aborta-1", "aborta-2"}) {
        SCOPED_TRACE(id);
        node->comando("capturar " + id);
        const auto evento = resposta();
        if (!servico->rodando()) {
            const auto fim = servico->esperar(0s);
            FAIL() << "o serviço terminou (sinal " << fim.sinal << ")\n" << fim.erros << fimDoLog();
        }
        ASSERT_FALSE(evento.empty()) << fimDoLog();
        EXPECT_EQ(evento.at("evento").as_string(), "erro_captura");
        EXPECT_EQ(evento.at("pedido_id").as_string(), id);
        EXPECT_EQ(evento.at("codigo").as_string(), hub::codigoFalhaCaptura);
        EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao,
                  agente::SituacaoPosto::online);
    }
    // The process the test started, started once.
    const std::string tudo = log();
    EXPECT_EQ(tudo.find(" serviço iniciado "), tudo.rfind(" serviço iniciado ")) << tudo;
}

}  // namespace
