// Readers of real Windows PCs that refuse what our plain stand-in grants, played by the test winbio.dll:
// the diagnostic check names them without a finger (through this process's own framework table), and
// `capturar` through the real executable ends with the hint of the code they answer. The framework's
// focus rule, played the same way, gives the finger only to a capture that holds the focus: the
// service's, and a console command's in a console of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "../leitor_de_teste.hpp"
#include "agente/captura/foco_do_console.hpp"
#include "agente/diagnostico/verificacoes_wbf.hpp"
#include "pendente.hpp"
#include "plataforma/winbio/leitores_winbio.hpp"
#include "plataforma/winbio/registro_bir.hpp"

namespace {

struct LeitorDePCReal {
    const char* modo;  // the stand-in's "modo.txt"
    bool ok;
    bool aviso;
    std::string detalhe;
    std::string solucao;
    std::string erroDoCapturar;
};

std::string sensorSeguro(int n) {
    return "o leitor #" + std::to_string(n) + " Vestrio Testes Leitor " + std::to_string(n) +
           " é um sensor seguro, cuja imagem o Windows retém quando a entrada segura aprimorada está ligada";
}

std::string semCaptura(int n) {
    return "o leitor #" + std::to_string(n) + " Vestrio Testes Leitor " + std::to_string(n) +
           " não declara captura de imagem ao Windows";
}

// This test process in a console of its own for as long as it lives, as a double click gives one.
class ConsoleProprio {
  public:
    ConsoleProprio() {
        FreeConsole();
        aberto_ = AllocConsole() != 0;
    }
    ~ConsoleProprio() {
        if (aberto_) FreeConsole();
    }
    ConsoleProprio(const ConsoleProprio&) = delete;
    ConsoleProprio& operator=(const ConsoleProprio&) = delete;
    bool aberto() const { return aberto_; }

  private:
    bool aberto_ = false;
};

}  // namespace

TEST(LeitoresDePCsReais, VerificacaoSemDedoECapturaComADica) {
    const std::string dicaRecusa = plataforma::dicaHRESULT(0x80004001);
    const std::string dicaSegura = plataforma::dicaHRESULT(0x8009802C);
    ASSERT_FALSE(dicaRecusa.empty());
    ASSERT_FALSE(dicaSegura.empty());
    const LeitorDePCReal casos[] = {
        {"recusa-imagem", false, false, semCaptura(1) + "; " + semCaptura(2), dicaRecusa,
         "WinBioCaptureSample falhou (HRESULT 0x80004001): " + dicaRecusa},
        {"sensor-seguro", true, true,
         "sessão de captura crua aberta; " + sensorSeguro(1) + "; " + sensorSeguro(2) + " — " + dicaSegura,
         "", "WinBioCaptureSample falhou (HRESULT 0x8009802C): " + dicaSegura},
    };
    for (const LeitorDePCReal& c : casos) {
        teste::LeitorDeTeste leitor;  // two units
        std::ofstream(leitor.pasta() / "modo.txt") << c.modo;

        const auto v = agente::verificarImagemPura();
        EXPECT_EQ(v.OK, c.ok) << c.modo;
        EXPECT_EQ(v.Aviso, c.aviso) << c.modo;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.modo;
        EXPECT_EQ(v.Solucao, c.solucao) << c.modo;

        const auto png = leitor.pasta() / "dedo.png";
        const auto r = teste::executarVestrio({"capturar", png.string()}, leitor.pasta());
        EXPECT_EQ(r.codigo, 1) << c.modo;
        EXPECT_EQ(r.saida, "Encoste o dedo no leitor...\n") << c.modo;
        EXPECT_EQ(r.erros, "ERRO: " + c.erroDoCapturar + "\n") << c.modo;
        EXPECT_FALSE(std::filesystem::exists(png)) << c.modo;
    }
}

TEST(LeitoresDePCsReais, SoACapturaComOFocoRecebeODedo) {
    teste::LeitorDeTeste leitor;
    std::ofstream(leitor.pasta() / "modo.txt") << "foco";
    const plataforma::ImagemCinza img{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

    // The service takes the focus: the finger reaches it.
    auto comFoco = std::async(std::launch::async, [] {
        return plataforma::capturarBIR(nucleo::Contexto::fundo(), plataforma::Foco::servico,
                                       plataforma::funcoesWinBio());
    });
    ASSERT_TRUE(leitor.entregar(img, 1, teste::pendente(comFoco)));
    const auto amostra = comFoco.get();
    ASSERT_TRUE(amostra.has_value()) << amostra.error().mensagem();
    const auto captura = plataforma::decodificarBIR(amostra->BIR);
    ASSERT_TRUE(captura.has_value()) << captura.error().mensagem();
    EXPECT_EQ(captura->Imagem.pixels, img.pixels);

    // A capture that relies on a window it does not have waits, and the finger stays unread.
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), std::chrono::seconds(1));
    auto semFoco = std::async(std::launch::async, [&ctx] {
        return plataforma::capturarBIR(ctx, plataforma::Foco::janela, plataforma::funcoesWinBio());
    });
    EXPECT_TRUE(leitor.entregar(img, 1, teste::pendente(semFoco)));
    const auto esperou = semFoco.get();
    ASSERT_FALSE(esperou.has_value());
    const auto* erro = esperou.error().procurar<plataforma::FalhaLeitor>();
    ASSERT_NE(erro, nullptr);
    EXPECT_EQ(erro->Codigo, 0x80098004u) << esperou.error().mensagem();
    EXPECT_TRUE(std::filesystem::exists(leitor.pasta() / "amostra-1.bir"));
}

// `capturar` started by another program (here the test, with its output in files) owns no console of its
// own and relies on a window: the finger left on the reader stays unread and the deadline ends the wait.
// In a console of its own, the console command takes the focus and the finger reaches it.
TEST(LeitoresDePCsReais, CapturaDoConsoleEOFoco) {
    teste::LeitorDeTeste leitor;
    std::ofstream(leitor.pasta() / "modo.txt") << "foco";
    const plataforma::ImagemCinza img{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    const auto bir = plataforma::montarRegistroBIR(img, 500);
    std::ofstream(leitor.pasta() / "amostra-1.bir", std::ios::binary)
        .write(reinterpret_cast<const char*>(bir.data()), static_cast<std::streamsize>(bir.size()));

    const auto png = leitor.pasta() / "dedo.png";
    const auto r = teste::executarVestrio({"capturar", "-espera", "1", png.string()}, leitor.pasta());
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.erros.starts_with("ERRO: nenhum dedo encostado no leitor em 1 s")) << r.erros;
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_TRUE(std::filesystem::exists(leitor.pasta() / "amostra-1.bir"));

    const ConsoleProprio console;
    ASSERT_TRUE(console.aberto()) << "AllocConsole falhou: " << GetLastError();
    const plataforma::Foco foco = agente::focoDoConsole();
    EXPECT_EQ(foco, plataforma::Foco::servico);
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), std::chrono::seconds(20));
    const auto amostra = plataforma::capturarBIR(ctx, foco, plataforma::funcoesWinBio());
    ASSERT_TRUE(amostra.has_value()) << amostra.error().mensagem();
    const auto captura = plataforma::decodificarBIR(amostra->BIR);
    ASSERT_TRUE(captura.has_value()) << captura.error().mensagem();
    EXPECT_EQ(captura->Imagem.pixels, img.pixels);
}
