// Grading captures on the station's own worker: the caller never waits, the panel gets the grade once
// known, a capture still waiting gives way to a newer one.
#include "agente/comparacao/qualidade_captura.hpp"

#include "agente/comparacao/texto_qualidade.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using agente::PNGCapturado;
using agente::QualidadeCapturas;

// An avaliator that waits to be released, and says which capture (by its DPI) it graded.
struct AvaliadorRetido {
    std::promise<void> liberar;
    std::shared_future<void> liberado = liberar.get_future().share();
    std::mutex mu;
    std::vector<double> avaliadas;
    std::atomic<int> entradas = 0;

    agente::AvaliadorCaptura funcao() {
        return [this](const PNGCapturado& c) -> nucleo::Resultado<motor::Qualidade> {
            ++entradas;
            liberado.wait();
            std::lock_guard<std::mutex> g(mu);
            avaliadas.push_back(c.DPI);
            if (c.PNG.empty()) return nucleo::falha(nucleo::Erro("decodificar png: vazio"));
            return motor::Qualidade{.Nota = static_cast<int>(c.DPI) - 400, .Minucias = 33};
        };
    }
};

TEST(QualidadeCapturas, QuemEntregaNaoEsperaANota) {
    AvaliadorRetido retido;
    auto painel = std::make_shared<agente::Painel>();
    {
        QualidadeCapturas qualidade(retido.funcao());
        // Returns although the grading is held: the reply path never waits for it.
        qualidade.avaliar(painel, "p1", PNGCapturado{{1}, 478});
        EXPECT_FALSE(painel->Atual().Qualidade.has_value());
        retido.liberar.set_value();
        for (int i = 0; i < 2000 && !painel->Atual().Qualidade; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(painel->Atual().Qualidade, 78);
    EXPECT_EQ(painel->Atual().Minucias, 33);
    EXPECT_EQ(painel->Atual().Classificacao, "regular");
}

TEST(QualidadeCapturas, CapturaQueEsperaCedeAVezANovaEFalhaNaoMudaOPainel) {
    AvaliadorRetido retido;
    auto painel = std::make_shared<agente::Painel>();
    painel->QualidadeMedida(10, 5, "ruim");
    {
        QualidadeCapturas qualidade(retido.funcao());
        qualidade.avaliar(painel, "p1", PNGCapturado{{}, 401});  // taken by the worker, then held
        for (int i = 0; i < 2000 && retido.entradas == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        qualidade.avaliar(painel, "p2", PNGCapturado{{1}, 402});
        qualidade.avaliar(painel, "p3", PNGCapturado{{1}, 403});
        retido.liberar.set_value();
        for (int i = 0; i < 2000 && painel->Atual().Qualidade != 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> g(retido.mu);
    EXPECT_EQ(retido.avaliadas, (std::vector<double>{401, 403})) << "p2 esperava e deu lugar a p3";
    EXPECT_EQ(painel->Atual().Qualidade, 3);
}

TEST(QualidadeCapturas, DepoisDeEncerrarNadaMaisEAvaliado) {
    AvaliadorRetido retido;
    auto painel = std::make_shared<agente::Painel>();
    retido.liberar.set_value();
    QualidadeCapturas qualidade(retido.funcao());
    qualidade.avaliar(painel, "p1", PNGCapturado{{1}, 450});
    qualidade.encerrar();  // lets p1 finish or drops it, and returns
    const int antes = retido.entradas;
    EXPECT_LE(antes, 1);
    qualidade.avaliar(painel, "p2", PNGCapturado{{1}, 460});
    qualidade.encerrar();
    EXPECT_EQ(retido.entradas, antes) << "p2 chegou depois do fim";
    EXPECT_NE(painel->Atual().Qualidade, 60);
}  // the destructor finds the worker already ended

// The worker also tells the panel which reader took the capture, by its ID; a reader it cannot name
// leaves the panel's as it was.
TEST(QualidadeCapturas, NomeiaOLeitorQueTocouOuDeixaOQueHavia) {
    AvaliadorRetido retido;
    retido.liberar.set_value();
    auto painel = std::make_shared<agente::Painel>();
    painel->UsandoLeitor("Fab Um, série S1");
    std::mutex mu;
    std::vector<std::uint32_t> pedidos;
    {
        QualidadeCapturas qualidade(retido.funcao(), [&](std::uint32_t id) -> std::string {
            std::lock_guard<std::mutex> g(mu);
            pedidos.push_back(id);
            return id == 2 ? "Fab Dois, série S2" : "";
        });
        qualidade.avaliar(painel, "p1", PNGCapturado{{1}, 470, 9});
        for (int i = 0; i < 2000 && painel->Atual().Qualidade != 70; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(painel->Atual().Leitor, "Fab Um, série S1") << "o 9 não tem nome";
        qualidade.avaliar(painel, "p2", PNGCapturado{{1}, 480, 2});
        for (int i = 0; i < 2000 && painel->Atual().Qualidade != 80; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(painel->Atual().Leitor, "Fab Dois, série S2");
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ(pedidos, (std::vector<std::uint32_t>{9, 2}));
}

TEST(QualidadeCapturas, TextoDaNota) {
    const struct {
        motor::Qualidade q;
        const char* texto;
    } casos[] = {
        {{.Nota = 92, .Minucias = 41}, "qualidade 92 (boa), 41 minúcias"},
        {{.Nota = 78, .Minucias = 41}, "qualidade 78 (regular), 41 minúcias"},
        {{.Nota = 12, .Minucias = 5}, "qualidade 12 (ruim), 5 minúcias"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(agente::textoQualidade(c.q), c.texto);
}

TEST(QualidadeCapturas, PeloMotorUmPNGInvalidoFalhaComOMotivo) {
    const auto q = agente::avaliarCapturaPeloMotor(PNGCapturado{{1, 2, 3}, 500});
    ASSERT_FALSE(q.has_value());
    EXPECT_TRUE(q.error().mensagem().starts_with("decodificar png: ")) << q.error().mensagem();
}

}  // namespace
