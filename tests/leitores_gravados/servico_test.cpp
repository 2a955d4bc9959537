// The station on each recorded real reader: the service role of the real executable under umockdev-run,
// paired with the Node.js test server, answers the server's capture request with the reader's image and
// then grades that capture, in its log and in the state its local API reports.
#include <regex>
#include <thread>

#include "agente/api/cliente_local.hpp"
#include "agente/comparacao/qualidade_captura.hpp"
#include "motor/qualidade.hpp"
#include "posto_no_gravado.hpp"

using namespace std::chrono_literals;

namespace {

using teste::LeitorGravado;

class ServicoNoLeitorGravado : public teste::PostoNoGravado,
                               public ::testing::WithParamInterface<LeitorGravado> {
  protected:
    LeitorGravado gravado() const override { return GetParam(); }
};

TEST_P(ServicoNoLeitorGravado, PedidoDoServidorLevaAImagemDoLeitorEGanhaNota) {
    const std::string id = "gravado-" + GetParam().driver;
    node->comando("capturar " + id);
    const auto evento = node->esperarUmDe({"captura", "erro_captura"}, 30s);
    ASSERT_EQ(idDaCaptura(evento), id) << boost::json::serialize(evento) << "\n" << fimDoLog();
    const std::filesystem::path png(std::string(evento.at("arquivo").as_string()));
    EXPECT_EQ(teste::diferencaDaImagem(png, teste::imagemDoGravado(GetParam())), "");
    const double dpi = evento.at("dpi").to_number<double>();
    EXPECT_GT(dpi, 0);

    // The grade comes after the reply, as the log line "pedido ID: qualidade N (palavra), M minúcias".
    const std::regex linhaDaNota("pedido " + id +
                                 ": qualidade ([0-9]+) \\((boa|regular|ruim)\\), ([0-9]+) minúcias\n");
    std::string texto;
    std::smatch nota;
    for (int i = 0; i < 100 && !std::regex_search(texto, nota, linhaDaNota); ++i) {
        std::this_thread::sleep_for(100ms);
        texto = log();
    }
    ASSERT_FALSE(nota.empty()) << "a leitura não ganhou nota no log\n" << fimDoLog();
    const int qualidade = std::stoi(nota[1]), minucias = std::stoi(nota[3]);
    const std::string palavra = nota[2];
    EXPECT_LE(qualidade, 100);
    EXPECT_EQ(palavra, motor::palavraQualidade(qualidade));
    EXPECT_GT(minucias, 0) << "uma digital real tem minúcias";

    // The figures are those of the image the server received: the station graded this reader's capture.
    const auto recebido = plataforma::lerArquivo(png);
    ASSERT_TRUE(recebido.has_value());
    const auto daImagem = agente::avaliarCapturaPeloMotor(
        {std::vector<std::uint8_t>(recebido->begin(), recebido->end()), dpi, 0});
    ASSERT_TRUE(daImagem.has_value()) << daImagem.error().mensagem();
    EXPECT_EQ(qualidade, daImagem->Nota);
    EXPECT_EQ(minucias, daImagem->Minucias);

    // The state, which the tray and the panel show, holds the same grade (it is set before the log line)
    // and names the reader.
    const agente::Estado estado = agente::novoClienteLocal().Estado();
    EXPECT_EQ(estado.Qualidade, qualidade);
    EXPECT_EQ(estado.Minucias, minucias);
    EXPECT_EQ(estado.Classificacao, palavra);
    EXPECT_TRUE(estado.Leitor.starts_with("libfprint " + GetParam().driver + ",")) << estado.Leitor;
}

INSTANTIATE_TEST_SUITE_P(Gravados, ServicoNoLeitorGravado, ::testing::ValuesIn(teste::kLeitoresGravados),
                         [](const auto& caso) { return caso.param.driver; });

}  // namespace
