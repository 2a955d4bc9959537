// A recorded reader unplugged and plugged back while the station runs, on a umockdev test bed: a request
// while it is out is answered with an error saying no reader is connected, and once it is back the next
// request takes its image, in the same service process. (Unplugging during a capture is not replayed:
// the bed's device keeps answering its recording after removal, where a real reader fails every transfer,
// and libfprint waits for the running capture to fail before it reports a device removed.)
#include <thread>

#include "agente/api/cliente_local.hpp"
#include "bancada.hpp"
#include "hub/mensagem.hpp"
#include "plataforma/leitores.hpp"
#include "posto_no_gravado.hpp"

using namespace std::chrono_literals;

namespace {

const teste::LeitorGravado kAes3500{"aes3500", "AuthenTec AES3500"};

class PostoNaBancada : public teste::PostoOnline {
  protected:
    void SetUp() override {
        if (const auto motivo = teste::gravadoIndisponivel(kAes3500); !motivo.empty()) GTEST_SKIP() << motivo;
        bancada.emplace(kAes3500);
        envoltorioServico = bancada->envoltorio();
        PostoOnline::SetUp();
    }

    // Until the service's own listing no longer sees the reader (its diagnostics' check of the readers
    // libfprint sees fails), for at most 5 s.
    static bool servicoSemLeitor() {
        const std::string verificacao = plataforma::leitoresDoSistema().textos().NomeVisto;
        for (int i = 0; i < 50; ++i) {
            if (const auto v = agente::novoClienteLocal().Diagnostico())
                for (const agente::Verificacao& c : *v)
                    if (c.Nome == verificacao && !c.OK) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::optional<teste::BancadaUmockdev> bancada;
};

TEST_F(PostoNaBancada, LeitorDesplugadoEPlugadoDeNovoSemReiniciar) {
    bancada->tirar();
    ASSERT_TRUE(servicoSemLeitor()) << fimDoLog();
    node->comando("capturar sem-leitor");
    const auto erro = node->esperarUmDe({"captura", "erro_captura"}, 10s);
    ASSERT_FALSE(erro.empty()) << fimDoLog();
    EXPECT_EQ(erro.at("evento").as_string(), "erro_captura");
    EXPECT_EQ(erro.at("pedido_id").as_string(), "sem-leitor");
    EXPECT_EQ(erro.at("codigo").as_string(), hub::codigoFalhaCaptura);
    EXPECT_NE(log().find("nenhum leitor de digital conectado"), std::string::npos) << fimDoLog();

    bancada->por();
    node->comando("capturar de-volta");
    const auto captura = node->esperarUmDe({"captura", "erro_captura"}, 30s);
    ASSERT_EQ(idDaCaptura(captura), "de-volta") << boost::json::serialize(captura) << "\n" << fimDoLog();
    EXPECT_EQ(teste::diferencaDaImagem(std::string(captura.at("arquivo").as_string()),
                                       teste::imagemDoGravado(kAes3500)),
              "");
    EXPECT_TRUE(servico->rodando());
    const std::string tudo = log();
    EXPECT_EQ(tudo.find(" serviço iniciado "), tudo.rfind(" serviço iniciado ")) << tudo;
}

}  // namespace
