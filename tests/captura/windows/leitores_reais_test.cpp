// Readers of real Windows PCs that refuse what our plain stand-in grants, played by the test winbio.dll:
// the diagnostic check names them without a finger (through this process's own framework table), and
// `capturar` through the real executable ends with the hint of the code they answer.
#include <gtest/gtest.h>

#include <fstream>

#include "agente/captura/winbio.hpp"
#include "agente/diagnostico/verificacoes_wbf.hpp"
#include "leitor_de_teste.hpp"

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

}  // namespace

TEST(LeitoresDePCsReais, VerificacaoSemDedoECapturaComADica) {
    const std::string dicaRecusa = agente::dicaHRESULT(0x80004001);
    const std::string dicaSegura = agente::dicaHRESULT(0x8009802C);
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
