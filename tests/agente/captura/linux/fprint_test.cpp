// Linux's readers over libfprint, with its virtual imaging device as the reader, through the readers'
// process the executable starts. Each case runs in a process of its own (the device takes its socket
// path when libfprint first lists it, in a readers' process that serves the whole case).
#include <gtest/gtest.h>

#include <future>

#include "../imagem_digital.hpp"
#include "dispositivo_virtual.hpp"
#include "pendente.hpp"
#include "plataforma/leitores.hpp"

using namespace std::chrono_literals;
using plataforma::TipoFalha;

namespace {

// Runs the capture on its own thread, leaving the test's thread free to feed the device. With a
// deferred launch the capture would start only at get(), after the feeding. The lambda holds its
// own copy of the context. The future's destructor waits for the capture, so declare the future
// after the device: it is then destroyed first, while the socket's folder still exists.
std::future<nucleo::Resultado<plataforma::Amostra>> capturarEmSegundoPlano(const nucleo::Contexto& ctx) {
    return std::async(std::launch::async, [ctx] {
        return plataforma::leitoresDoSistema().capturar(ctx, plataforma::Foco::janela);
    });
}

// Compared whole, unlike the messages checked by `conferirFalha`, because it quotes nothing from
// libfprint.
const std::string kCancelada = "a leitura foi cancelada antes de um dedo ser lido: tente de novo";

// The failure's kind, and its message: what we say around libfprint's own words (which change with its
// version) and the hint at the end.
void conferirFalha(const nucleo::Erro& erro, TipoFalha tipo, const std::string& inicio,
                   const std::string& dica) {
    // A failed ASSERT leaves only this helper, not the test that called it, so call it as the
    // test's last step.
    const auto* falha = erro.procurar<plataforma::FalhaLeitor>();
    ASSERT_NE(falha, nullptr) << erro.mensagem();
    EXPECT_EQ(falha->Tipo, tipo) << erro.mensagem();
    EXPECT_EQ(falha->Dica, dica);
    EXPECT_EQ(plataforma::dicaDaFalha(erro), dica);
    const std::string& m = erro.mensagem();
    EXPECT_EQ(m.substr(0, inicio.size()), inicio) << m;
    const std::string fim = ": " + dica;
    // Guards the subtraction below: with a message shorter than its expected end, the unsigned
    // difference would wrap around and substr would throw instead of reporting a mismatch.
    ASSERT_GE(m.size(), fim.size()) << m;
    EXPECT_EQ(m.substr(m.size() - fim.size()), fim) << m;
}

const std::string kDicaOcupado =
    "o leitor está aberto por outro programa (o fprintd, que faz o login por digital do sistema, ou outro "
    "conector): pare-o (sudo systemctl stop fprintd) ou desplugue e plugue o leitor";
// Shared by both retry cases in the table below.
const std::string kDicaRuim = "limpe o leitor e encoste o dedo de novo, parado e sem arrastar";

}  // namespace

TEST(FprintVirtual, ListaOLeitorVirtual) {
    // Has to come before the readers are first used, because the readers' process gets
    // FP_VIRTUAL_IMAGE from this process's environment.
    teste::DispositivoVirtual dispositivo;
    auto leitores = plataforma::leitoresDoSistema().listar();
    ASSERT_TRUE(leitores.has_value()) << leitores.error().mensagem();
    // An ASSERT, since the checks below index the first reader.
    ASSERT_EQ(leitores->size(), 1u);
    EXPECT_EQ((*leitores)[0].ID, 1u);
    EXPECT_EQ((*leitores)[0].Fabricante, "libfprint");
    EXPECT_EQ((*leitores)[0].Modelo, "virtual_image");
    EXPECT_EQ((*leitores)[0].Descricao, "Virtual image device for debugging");
}

TEST(FprintVirtual, CapturaDevolveAImagemEnviada) {
    teste::DispositivoVirtual dispositivo;
    const auto img = teste::imagemDeDigital();
    auto captura = capturarEmSegundoPlano(nucleo::Contexto::fundo());
    // The capture is started first: `entregar` sends only while it is pending, and the device does
    // not listen until the capture has opened it. Once this returns true the capture has ended, so
    // get() has its result at hand.
    ASSERT_TRUE(dispositivo.entregar(img, teste::pendente(captura)));
    auto amostra = captura.get();
    ASSERT_TRUE(amostra.has_value()) << amostra.error().mensagem();
    EXPECT_EQ(amostra->Leitor, 1u);
    EXPECT_EQ(amostra->Imagem.largura, img.largura);
    EXPECT_EQ(amostra->Imagem.altura, img.altura);
    // Compared with == inside EXPECT_TRUE, so a mismatch prints the image's origin and not a list
    // of pixel values.
    EXPECT_TRUE(amostra->Imagem.pixels == img.pixels) << teste::origemDaImagem();
    // The feeder sends only width, height and grey bytes, so this resolution comes from the
    // reader's side.
    EXPECT_EQ(amostra->DPI, 500.0);
    EXPECT_TRUE(amostra->Registro.empty()) << "libfprint entrega só a imagem";
}

TEST(FprintVirtual, ContextoQueTerminaCancela) {
    teste::DispositivoVirtual dispositivo;
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    auto captura = capturarEmSegundoPlano(ctx);
    // The device listens once it is open: from then on the capture waits for a finger.
    for (int i = 0; i < 200 && !std::filesystem::exists(dispositivo.pasta() / "leitor.sock"); ++i)
        std::this_thread::sleep_for(20ms);
    // The socket shows that the device is open, not that it is capturing yet; the pause gives the
    // capture time to reach its wait. The loop above gives up after 200 x 20 ms = 4 s without
    // failing, and the cancel then comes regardless.
    std::this_thread::sleep_for(200ms);
    cancelar();
    // Nothing is sent to the device in this test, so it is the cancel that has to end the capture
    // within the 10 s.
    ASSERT_EQ(captura.wait_for(10s), std::future_status::ready);
    auto amostra = captura.get();
    ASSERT_FALSE(amostra.has_value());
    EXPECT_EQ(amostra.error().mensagem(), kCancelada);
    EXPECT_EQ(amostra.error().procurar<plataforma::FalhaLeitor>()->Tipo, TipoFalha::cancelada);
}

TEST(FprintVirtual, ContextoJaTerminadoNaoEspera) {
    teste::DispositivoVirtual dispositivo;
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    // Cancelled before the capture's thread exists, so the capture meets a context that is already
    // over and has no wait to interrupt.
    cancelar();
    auto captura = capturarEmSegundoPlano(ctx);
    ASSERT_EQ(captura.wait_for(10s), std::future_status::ready);
    auto amostra = captura.get();
    ASSERT_FALSE(amostra.has_value());
    EXPECT_EQ(amostra.error().procurar<plataforma::FalhaLeitor>()->Tipo, TipoFalha::cancelada)
        << amostra.error().mensagem();
}

// A capture that is cancelled leaves the reader closed and ready: the next one reads the finger.
TEST(FprintVirtual, CapturaDepoisDoCancelamento) {
    teste::DispositivoVirtual dispositivo;
    {
        auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
        cancelar();
        // get() waits for the cancelled capture to return, so the two captures do not overlap.
        ASSERT_FALSE(capturarEmSegundoPlano(ctx).get().has_value());
    }
    const auto img = teste::imagemDeDigital();
    auto captura = capturarEmSegundoPlano(nucleo::Contexto::fundo());
    ASSERT_TRUE(dispositivo.entregar(img, teste::pendente(captura)));
    auto amostra = captura.get();
    ASSERT_TRUE(amostra.has_value()) << amostra.error().mensagem();
    EXPECT_TRUE(amostra->Imagem.pixels == img.pixels);
}

// Each injected failure in its own process: a removal takes the device away for good.
struct FalhaDoDispositivo {
    // Also the end of the test's name, so it must be unique in the table and, once its spaces are
    // replaced, hold only letters, digits and underscores.
    const char* nome;
    std::int32_t tipo;  // -1 retry, -2 device error, -5 removal
    // Read together with `tipo`: code 1 is an unsupported operation with -2, but a touch that was
    // too short with -1.
    std::int32_t codigo;
    TipoFalha esperado;
    // The message up to libfprint's own words, which are left unchecked between this and the hint.
    std::string inicio;
    std::string dica;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace. Without it a failing case would be shown as the struct's raw bytes.
void PrintTo(const FalhaDoDispositivo& f, std::ostream* os) {
    *os << f.nome;
}

class FalhaInjetada : public testing::TestWithParam<FalhaDoDispositivo> {};

TEST_P(FalhaInjetada, ViraAFalhaDoLeitorComADicaCerta) {
    const FalhaDoDispositivo& f = GetParam();
    teste::DispositivoVirtual dispositivo;
    auto captura = capturarEmSegundoPlano(nucleo::Contexto::fundo());
    // The same pair is sent again until the capture ends, so it does not matter that the first
    // ones may find the device not yet open.
    ASSERT_TRUE(dispositivo.injetar(f.tipo, f.codigo, teste::pendente(captura))) << f.nome;
    auto amostra = captura.get();
    ASSERT_FALSE(amostra.has_value());
    conferirFalha(amostra.error(), f.esperado, f.inicio, f.dica);
}

// Kind and hint are checked separately because neither follows from the other: busy and too hot
// are both `ocupado` but need different advice, while the two retry codes share kind and hint. A
// removal starts like a device error, yet its kind is `cancelada`.
INSTANTIATE_TEST_SUITE_P(
    Dispositivo, FalhaInjetada,
    testing::Values(
        FalhaDoDispositivo{"ocupado", -2, 4,  // FP_DEVICE_ERROR_BUSY
                           TipoFalha::ocupado, "a leitura falhou (libfprint: ", kDicaOcupado},
        FalhaDoDispositivo{"quente", -2, 0x101,  // FP_DEVICE_ERROR_TOO_HOT
                           TipoFalha::ocupado, "a leitura falhou (libfprint: ",
                           "o libfprint pôs o leitor em descanso por ter esperado muito tempo por um dedo: "
                           "espere alguns minutos ou desplugue e plugue o leitor"},
        FalhaDoDispositivo{
            "protocolo", -2, 5,  // FP_DEVICE_ERROR_PROTO
            TipoFalha::outra, "a leitura falhou (libfprint: ",
            "desplugue e plugue o leitor direto numa porta USB do PC (sem hub); se continuar, "
            "atualize o libfprint (sudo apt install --only-upgrade libfprint-2-2) e reinicie o "
            "PC"},
        FalhaDoDispositivo{"sem imagem", -2, 1,  // FP_DEVICE_ERROR_NOT_SUPPORTED
                           TipoFalha::imagemRecusada, "a leitura falhou (libfprint: ",
                           "o driver deste leitor no libfprint não entrega a imagem do dedo: use um leitor "
                           "que o libfprint lê como imagem"},
        FalhaDoDispositivo{"curta", -1, 1,  // FP_DEVICE_RETRY_TOO_SHORT
                           TipoFalha::capturaRuim, "captura ruim (libfprint: ", kDicaRuim},
        FalhaDoDispositivo{"ruim", -1, 0,  // FP_DEVICE_RETRY_GENERAL
                           TipoFalha::capturaRuim, "captura ruim (libfprint: ", kDicaRuim},
        FalhaDoDispositivo{"desplugado", -5, 0, TipoFalha::cancelada, "a leitura falhou (libfprint: ",
                           "o leitor foi desplugado durante a leitura: plugue-o de novo e tente outra vez"}),
    [](const auto& caso) {
        // GoogleTest does not accept spaces in parameter names: "sem imagem" becomes "sem_imagem".
        std::string n = caso.param.nome;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

// No reader attached says so, with what to do; nothing talks of a cancelled read.
TEST(FprintSemLeitor, ListaVaziaECapturaQueExplica) {
    // Drops a value inherited from the environment, before the readers are first used, so that no
    // virtual reader is listed.
    unsetenv("FP_VIRTUAL_IMAGE");
    const auto& leitores = plataforma::leitoresDoSistema();
    auto lista = leitores.listar();
    ASSERT_TRUE(lista.has_value()) << lista.error().mensagem();
    // No reader is a successful, empty list; only the capture below turns it into a failure. With
    // a real reader attached, that capture would wait for a finger.
    if (!lista->empty()) GTEST_SKIP() << "esta máquina tem um leitor de verdade";
    // Nobody cancels this context, so the capture has to come back by itself.
    auto amostra = leitores.capturar(nucleo::Contexto::fundo(), plataforma::Foco::janela);
    ASSERT_FALSE(amostra.has_value());
    conferirFalha(amostra.error(), TipoFalha::semLeitor,
                  "nenhum leitor de digital conectado que o libfprint reconheça: ",
                  "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e confira o item "
                  "\"Leitor USB e driver\" do diagnóstico");
}

// Opened and closed for a raw capture, in libfprint's words.
TEST(FprintVirtual, AcessoAImagemPura) {
    teste::DispositivoVirtual dispositivo;
    // Called straight on the test's thread: no image is needed, so there is nothing to feed
    // meanwhile.
    auto acesso = plataforma::leitoresDoSistema().acessoImagemPura();
    ASSERT_TRUE(acesso.has_value()) << acesso.error().mensagem();
    EXPECT_EQ(acesso->Detalhe, "o libfprint abre para captura de imagem o leitor #1 virtual_image");
    EXPECT_EQ(acesso->Leitores, 1u);
    EXPECT_TRUE(acesso->Recusas.empty());
}

// Needs no virtual device. The texts are compared whole, so a change of wording in the readers
// must be repeated here.
TEST(FprintVirtual, TextosDoLibfprint) {
    const auto& t = plataforma::leitoresDoSistema().textos();
    EXPECT_EQ(t.NomeVisto, "Leitor visto pelo libfprint");
    EXPECT_EQ(t.NenhumVisto, "o libfprint não enxerga nenhum leitor");
    EXPECT_EQ(t.SolucaoNenhumVisto,
              "confira o item \"Leitor USB e driver\"; se ele está ok, desplugue e plugue o leitor");
    EXPECT_EQ(t.NenhumParaListar,
              "nenhum leitor que o libfprint reconheça encontrado — rode \"connector-tavrino diagnosticar\" "
              "para ver a causa");
}
