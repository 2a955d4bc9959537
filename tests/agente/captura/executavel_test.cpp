// `leitores` and `capturar` through the real executable, with this platform's test reader.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "imagem_digital.hpp"
#include "leitor_de_teste.hpp"
#include "pendente.hpp"
#include "plataforma/winbio/registro_bir.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Gives an empty vector when the file is missing, which then fails to decode in the tests below.
Bytes ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

// The expected listing is asked of the test reader because it differs between platforms.
TEST(ExecutavelComLeitor, LeitoresListaOLeitorDeTeste) {
    teste::LeitorDeTeste leitor;
    const auto r = teste::executarVestrio({"leitores"}, leitor.pasta());
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.saida, leitor.listagemEsperada());
}

TEST(ExecutavelComLeitor, CapturarSalvaOPNGEORegistroBruto) {
    teste::LeitorDeTeste leitor;
    const auto img = teste::imagemDeDigital();
    const fs::path png = leitor.pasta() / "dedo.png";
    const fs::path bruto = leitor.pasta() / "dedo.bir";
    // The program blocks until a finger arrives, so it runs on another thread while this one
    // delivers the image.
    auto execucao = std::async(std::launch::async, [&] {
        return teste::executarVestrio({"capturar", png.string()}, leitor.pasta());
    });
    // The callback tells the reader whether the program is still running, so the delivery can stop
    // waiting if the program has already ended.
    ASSERT_TRUE(leitor.entregar(img, 2, teste::pendente(execucao)));
    const auto r = execucao.get();
    ASSERT_EQ(r.codigo, 0) << r.erros;
    // The platform may report a unit other than the 2 requested, so the expected number comes from
    // unidadeRelatada.
    EXPECT_EQ(r.saida, "Encoste o dedo no leitor...\nOK: leitor #" +
                           std::to_string(leitor.unidadeRelatada(2)) + ", " + std::to_string(img.largura) +
                           "x" + std::to_string(img.altura) + " px, 500 dpi -> " + png.string() +
                           " (bruto: " + bruto.string() + ")\n");

    auto daImagem = plataforma::decodificarPNG(ler(png));
    ASSERT_TRUE(daImagem.has_value()) << daImagem.error().mensagem();
    // Comparing inside EXPECT_TRUE keeps thousands of pixel values out of a failure message, which
    // names the image's origin instead.
    EXPECT_TRUE(daImagem->pixels == img.pixels) << teste::origemDaImagem();
    // The raw file is decoded on its own and has to give the same pixels as the PNG, whichever
    // form the platform's reader delivers.
    auto doBruto = plataforma::decodificarBIR(ler(bruto));
    ASSERT_TRUE(doBruto.has_value()) << doBruto.error().mensagem();
    EXPECT_TRUE(doBruto->Imagem.pixels == img.pixels);
    EXPECT_EQ(doBruto->DPI, 500.0);
}

// No image is delivered here: the wrong extension ends the program before it waits for a finger.
// The usage text goes to the error stream with the "ERRO: " prefix, and standard output stays
// empty.
TEST(ExecutavelComLeitor, CapturarComArgumentoErrado) {
    teste::LeitorDeTeste leitor;
    const auto r = teste::executarVestrio({"capturar", "dedo.jpg"}, leitor.pasta());
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros, "ERRO: uso: connector-tavrino capturar <arquivo.png>\n");
}

TEST(ExecutavelComLeitor, CapturaRuimViraErroComADica) {
    teste::LeitorDeTeste leitor;
    const fs::path png = leitor.pasta() / "dedo.png";
    auto execucao = std::async(std::launch::async, [&] {
        return teste::executarVestrio({"capturar", png.string()}, leitor.pasta());
    });
    // Needs the capture to be under way, so the program is started on its own thread first. The
    // prompt is therefore already on standard output when the failure reaches the error stream.
    ASSERT_TRUE(leitor.falharCapturaRuim(teste::pendente(execucao)));
    const auto r = execucao.get();
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida, "Encoste o dedo no leitor...\n");
    EXPECT_EQ(r.erros, leitor.erroCapturaRuim());
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(leitor.pasta() / "dedo.bir"));
}

// Nobody touches the reader: the deadline given ends the wait with what to do, and nothing is saved.
TEST(ExecutavelComLeitor, CapturarSemDedoNoPrazo) {
    teste::LeitorDeTeste leitor;
    const fs::path png = leitor.pasta() / "dedo.png";
    // Can run on this thread, unlike the captures above, because the one-second deadline ends the
    // program without help.
    const auto r = teste::executarVestrio({"capturar", "-espera", "1", png.string()}, leitor.pasta());
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida, "Encoste o dedo no leitor...\n");
    EXPECT_EQ(r.erros,
              "ERRO: nenhum dedo encostado no leitor em 1 s: rode de novo e encoste o dedo logo depois de "
              "\"Encoste o dedo no leitor...\", ou dê mais tempo com -espera SEGUNDOS\n");
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(leitor.pasta() / "dedo.bir"));
}
