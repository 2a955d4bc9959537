// The framework's table over libfprint, with its virtual imaging device as the reader. Each case runs
// in a process of its own (the device takes its socket path when libfprint first lists it).
#include <gtest/gtest.h>

#include <future>

#include "agente/captura/bir.hpp"
#include "agente/captura/winbio.hpp"
#include "imagem_digital.hpp"
#include "linux/dispositivo_virtual.hpp"
#include "pendente.hpp"

using namespace std::chrono_literals;

namespace {

std::future<nucleo::Resultado<agente::AmostraBruta>> capturarEmSegundoPlano(const nucleo::Contexto& ctx) {
    return std::async(std::launch::async, [ctx] { return agente::capturarBIR(ctx, agente::Foco::janela); });
}

const std::string kDicaCancelada =
    "a leitura foi cancelada (leitor desplugado ou outro programa pegou o leitor); tente de novo";

// What a capture says when the reader is refused as busy.
const std::string kFalhaOcupado =
    "WinBioCaptureSample falhou (HRESULT 0x80098010): leitor ocupado por outro programa (Windows Hello, "
    "outro conector, programa de ponto): feche-o ou desplugue e plugue o leitor";

}  // namespace

TEST(FprintVirtual, ListaOLeitorVirtual) {
    teste::DispositivoVirtual dispositivo;
    auto leitores = agente::listarLeitores();
    ASSERT_TRUE(leitores.has_value()) << leitores.error().mensagem();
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
    ASSERT_TRUE(dispositivo.entregar(img, teste::pendente(captura)));
    auto amostra = captura.get();
    ASSERT_TRUE(amostra.has_value()) << amostra.error().mensagem();
    EXPECT_EQ(amostra->Unidade, 1u);
    auto c = agente::decodificarBIR(amostra->BIR);
    ASSERT_TRUE(c.has_value()) << c.error().mensagem();
    EXPECT_EQ(c->Imagem.largura, img.largura);
    EXPECT_EQ(c->Imagem.altura, img.altura);
    EXPECT_TRUE(c->Imagem.pixels == img.pixels) << teste::origemDaImagem();
    EXPECT_EQ(c->DPI, 500.0);
}

TEST(FprintVirtual, ContextoQueTerminaCancela) {
    teste::DispositivoVirtual dispositivo;
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    auto captura = capturarEmSegundoPlano(ctx);
    // The device listens once its session is open: from then on the capture waits for a finger.
    for (int i = 0; i < 200 && !std::filesystem::exists(dispositivo.pasta() / "leitor.sock"); ++i)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);
    cancelar();
    ASSERT_EQ(captura.wait_for(10s), std::future_status::ready);
    auto amostra = captura.get();
    ASSERT_FALSE(amostra.has_value());
    EXPECT_EQ(amostra.error().mensagem(),
              "WinBioCaptureSample falhou (HRESULT 0x80098004): " + kDicaCancelada);
}

TEST(FprintVirtual, ContextoJaTerminadoNaoEspera) {
    teste::DispositivoVirtual dispositivo;
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    cancelar();
    auto captura = capturarEmSegundoPlano(ctx);
    ASSERT_EQ(captura.wait_for(10s), std::future_status::ready);
    auto amostra = captura.get();
    ASSERT_FALSE(amostra.has_value());
    EXPECT_EQ(amostra.error().mensagem(),
              "WinBioCaptureSample falhou (HRESULT 0x80098004): " + kDicaCancelada);
}

// Each injected failure in its own process: a removal takes the device away for good.
struct FalhaDoDispositivo {
    const char* nome;
    std::int32_t tipo;  // -1 retry, -2 device error, -5 removal
    std::int32_t codigo;
    std::string mensagem;
};

void PrintTo(const FalhaDoDispositivo& f, std::ostream* os) {
    *os << f.nome;
}

class FalhaInjetada : public testing::TestWithParam<FalhaDoDispositivo> {};

TEST_P(FalhaInjetada, ViraOErroDoWBFComADicaCerta) {
    const FalhaDoDispositivo& f = GetParam();
    teste::DispositivoVirtual dispositivo;
    auto captura = capturarEmSegundoPlano(nucleo::Contexto::fundo());
    ASSERT_TRUE(dispositivo.injetar(f.tipo, f.codigo, teste::pendente(captura))) << f.nome;
    auto amostra = captura.get();
    ASSERT_FALSE(amostra.has_value());
    EXPECT_EQ(amostra.error().mensagem(), f.mensagem);
}

INSTANTIATE_TEST_SUITE_P(
    Dispositivo, FalhaInjetada,
    testing::Values(
        FalhaDoDispositivo{"ocupado", -2, 4,  // FP_DEVICE_ERROR_BUSY
                           kFalhaOcupado},
        FalhaDoDispositivo{"quente", -2, 0x101,  // FP_DEVICE_ERROR_TOO_HOT
                           kFalhaOcupado},
        FalhaDoDispositivo{"protocolo", -2, 5,  // FP_DEVICE_ERROR_PROTO
                           "WinBioCaptureSample falhou (HRESULT 0x80004005)"},
        FalhaDoDispositivo{
            "curta", -1, 1,  // FP_DEVICE_RETRY_TOO_SHORT
            "captura ruim (motivo WBF 0x9): WinBioCaptureSample falhou (HRESULT 0x80098008): limpe o "
            "leitor e encoste o dedo de novo, parado e sem arrastar"},
        FalhaDoDispositivo{
            "ruim", -1, 0,  // FP_DEVICE_RETRY_GENERAL
            "captura ruim (motivo WBF 0x7): WinBioCaptureSample falhou (HRESULT 0x80098008): limpe o "
            "leitor e encoste o dedo de novo, parado e sem arrastar"},
        FalhaDoDispositivo{"desplugado", -5, 0,
                           "WinBioCaptureSample falhou (HRESULT 0x80098006): " + kDicaCancelada}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST(FprintSemLeitor, ListaVaziaECapturaQueExplica) {
    unsetenv("FP_VIRTUAL_IMAGE");
    auto leitores = agente::listarLeitores();
    ASSERT_TRUE(leitores.has_value()) << leitores.error().mensagem();
    if (!leitores->empty()) GTEST_SKIP() << "esta máquina tem um leitor de verdade";
    auto amostra = agente::capturarBIR(nucleo::Contexto::fundo(), agente::Foco::janela);
    ASSERT_FALSE(amostra.has_value());
    EXPECT_EQ(amostra.error().mensagem(), "WinBioOpenSession falhou (HRESULT 0x80098006): " + kDicaCancelada);
}
