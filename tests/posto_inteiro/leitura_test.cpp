// What an answered capture leaves in the service's state, as the tray and the panel read it: the time of
// the reading, then, off the reply's path, its grade and the reader that took it.
#include <algorithm>
#include <thread>

#include "agente/api/cliente_local.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "motor/motor.hpp"
#include "posto_de_teste.hpp"

using namespace std::chrono_literals;

namespace {

using teste::PostoOnline;

TEST_F(PostoOnline, LeituraDeixaNotaELeitorNoEstado) {
    EXPECT_TRUE(agente::novoClienteLocal().Estado().Leitor.empty()) << "nenhuma leitura ainda";
    ASSERT_EQ(capturar("nota-1"), "nota-1") << fimDoLog();
    agente::Estado estado;
    for (int i = 0; i < 100; ++i) {
        estado = agente::novoClienteLocal().Estado();
        if (estado.Qualidade && !estado.Leitor.empty()) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(estado.Leituras, 1);
    EXPECT_TRUE(estado.UltimaLeitura.has_value());
    ASSERT_TRUE(estado.Qualidade.has_value()) << fimDoLog();
    EXPECT_GE(*estado.Qualidade, 0);
    EXPECT_LE(*estado.Qualidade, 100);
    EXPECT_FALSE(estado.Classificacao.empty());
    EXPECT_TRUE(estado.Leitor.starts_with("libfprint virtual_image")) << estado.Leitor;
}

// The keys of the "captura" message the server received, in their order.
std::vector<std::string> chavesDaCaptura(const boost::json::object& evento) {
    std::vector<std::string> chaves;
    for (const auto& c : evento.at("chaves").as_array())
        chaves.emplace_back(c.as_string());
    return chaves;
}

// A request with "qualidade_minima" at the grade of the test's finger: a faint finger is refused, with the
// hint in the log (with the request) and in the state, and the finger is asked for again; the real one is
// sent with its grade, minutiae and reader right after "dpi". A request without the key is answered as
// ever.
TEST_F(PostoOnline, QualidadeMinimaRecusaImagemRuimEEnviaABoaComANota) {
    const auto nota = [](const plataforma::ImagemCinza& img) {
        auto avaliada = motor::avaliarCinza(img.largura, img.altura, img.pixels, 500);
        EXPECT_TRUE(avaliada.has_value());
        return avaliada ? avaliada->qualidade : motor::Qualidade{};
    };
    // A faint finger (dry, or pressed lightly): a third of the contrast. The reader still finds ridges
    // in it (an image without any is refused by libfprint itself); the grade falls.
    plataforma::ImagemCinza fraca = imagem;
    for (std::uint8_t& p : fraca.pixels)
        p = static_cast<std::uint8_t>(128 + (p - 128) / 3);
    const motor::Qualidade boa = nota(imagem), ruim = nota(fraca);
    ASSERT_LT(ruim.Nota, boa.Nota);
    const int minima = std::max(boa.Nota, 1);

    node->comando("capturar qm-1 " + std::to_string(minima));
    const std::string recusa = "pedido qm-1: " + agente::textoAbaixoDaMinima(ruim, minima) + "\n";
    ASSERT_TRUE(leitor.entregar(
        fraca, [&] { return log().find(recusa) == std::string::npos; }, std::chrono::seconds(30)))
        << fimDoLog();
    EXPECT_EQ(agente::novoClienteLocal().Estado().UltimoErroLeitura,
              agente::textoAbaixoDaMinima(ruim, minima));

    const auto evento = entregarDedo();
    ASSERT_EQ(idDaCaptura(evento), "qm-1") << fimDoLog();
    EXPECT_EQ(chavesDaCaptura(evento), (std::vector<std::string>{"tipo", "pedido_id", "imagem_png", "dpi",
                                                                 "qualidade", "minucias", "leitor"}));
    EXPECT_EQ(evento.at("qualidade").to_number<int>(), boa.Nota);
    EXPECT_EQ(evento.at("minucias").to_number<int>(), boa.Minucias);
    EXPECT_TRUE(std::string_view(evento.at("leitor").as_string()).starts_with("libfprint virtual_image"))
        << evento.at("leitor");
    EXPECT_NE(log().find("pedido qm-1: captura enviada\n"), std::string::npos) << fimDoLog();

    node->comando("capturar qm-2");
    const auto semMinima = entregarDedo();
    ASSERT_EQ(idDaCaptura(semMinima), "qm-2") << fimDoLog();
    EXPECT_EQ(chavesDaCaptura(semMinima),
              (std::vector<std::string>{"tipo", "pedido_id", "imagem_png", "dpi"}));
}

}  // namespace
