/*
 * Runs the capture and listing commands in process, with string streams in place of the console
 * and fake readers in place of hardware. A test loads a script, calls the command, then compares
 * the returned status, the printed text, the files left in the folder and, where it matters, the
 * recorded framework calls. The fixture's streams and folder last for a whole test, so the loops
 * that compare printed text over several successful or timed-out runs clear the stream at the
 * start of each round.
 */
#include "agente/captura/comandos_captura.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "../../plataforma/winbio/wbf_falso.hpp"
#include "leitores_falsos.hpp"
#include "plataforma/png.hpp"
#include "plataforma/winbio/registro_bir.hpp"

using agente::comandoCapturar;
using agente::comandoLeitores;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Eight different values over two rows, so a pixel out of place changes the comparison.
plataforma::ImagemCinza imagemMinuscula() {
    plataforma::ImagemCinza img{4, 2, {9, 8, 7, 6, 5, 4, 3, 2}};
    return img;
}

// Binary mode keeps the bytes as stored, with no newline translation on Windows. A file that
// cannot be opened reads as empty, so comparing with a known record also proves that the file
// exists.
Bytes ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Holds what a run of the command leaves behind: its output, its errors and its files. Google Test
// builds a new fixture for each test, so nothing carries over between tests.
class ComandoCapturar : public testing::Test {
  protected:
    // Runs the command on a reader that delivers these bytes from unit 3, with default console
    // settings: no countdown is drawn and no focus is taken.
    nucleo::Status capturar(const std::vector<std::string>& args, Bytes bir) {
        teste::Roteiro r;
        r.amostra = std::move(bir);
        r.unidadeCapturada = 3;
        return comandoCapturar(args, saida, erros, {}, teste::wbfFalso(r));
    }

    // A reader nobody touches: the capture waits until the deadline cancels it.
    nucleo::Status esperarEmVao(const std::vector<std::string>& args,
                                const agente::ConsoleDeCaptura& console) {
        teste::Roteiro r;
        r.esperarCancelamento = true;
        return comandoCapturar(args, saida, erros, console, teste::wbfFalso(r));
    }

    // A folder of its own: the same test may run at the same time in another build.
    apoio::PastaTemporaria temporaria;
    // Has to stay below temporaria: members are initialised in the order of declaration, and this
    // one is built from it.
    const fs::path pasta = temporaria.caminho();
    std::ostringstream saida;
    std::ostringstream erros;
};

}  // namespace

// Covers no argument, a wrong extension, two files, and names that merely resemble the extension:
// "png" has no dot and ".pngx" runs on past it.
TEST_F(ComandoCapturar, ArgumentosErradosNaoCapturam) {
    const std::vector<std::vector<std::string>> casos = {
        {}, {"foto.jpg"}, {"a.png", "b.png"}, {"png"}, {".pngx"}};
    for (const auto& args : casos) {
        auto s = capturar(args, plataforma::montarRegistroBIR(imagemMinuscula(), 500));
        ASSERT_FALSE(s.has_value());
        EXPECT_EQ(s.error().mensagem(), "uso: connector-tavrino capturar <arquivo.png>");
        // A valid record was on offer, so an empty call list shows that the arguments are checked
        // before the reader is touched.
        EXPECT_TRUE(teste::chamadas().empty());
        EXPECT_EQ(saida.str(), "");
    }
}

TEST_F(ComandoCapturar, SalvaPNGEBruto) {
    struct Caso {
        std::string nome;
        std::string bruto;
    };
    // A lowercase ".png" is replaced by ".bir", while any other casing keeps its name and gets
    // ".bir" appended: FOTO.PNG gives FOTO.PNG.bir.
    const Caso casos[] = {
        {"foto.png", "foto.bir"}, {"FOTO.PNG", "FOTO.PNG.bir"}, {"dedo.Png", "dedo.Png.bir"}};
    for (const Caso& c : casos) {
        saida.str("");
        const std::string png = (pasta / c.nome).string();
        const std::string bruto = (pasta / c.bruto).string();
        const Bytes bir = plataforma::montarRegistroBIR(imagemMinuscula(), 500);
        auto s = capturar({png}, bir);
        ASSERT_TRUE(s.has_value()) << s.error().mensagem();
        EXPECT_EQ(saida.str(), "Encoste o dedo no leitor...\nOK: leitor #3, 4x2 px, 500 dpi -> " + png +
                                   " (bruto: " + bruto + ")\n");
        // The raw file holds the record byte for byte as the reader delivered it, not one built
        // again from the image.
        EXPECT_EQ(ler(bruto), bir);
        auto img = plataforma::decodificarPNG(ler(png));
        ASSERT_TRUE(img.has_value()) << c.nome;
        EXPECT_EQ(img->pixels, imagemMinuscula().pixels);
#ifndef _WIN32
        // Both files hold a fingerprint, so group and others get no access at all. Windows is left
        // out because its permissions do not map to these bits.
        for (const std::string& arquivo : {png, bruto})
            EXPECT_EQ(fs::status(arquivo).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << arquivo;
#endif
        // Starts the next case from an empty folder: on a file system that ignores case, foto.png
        // and FOTO.PNG are the same file.
        fs::remove_all(pasta);
        fs::create_directories(pasta);
    }
}

// Links planted under both names, pointing at a file of someone else's: the capture replaces the links
// with files of its own and the other file stays as it was.
TEST_F(ComandoCapturar, NaoEscreveAtravesDeLinkPlantado) {
    const fs::path alheio = pasta / "alheio.txt";
    std::ofstream(alheio) << "intacto";
    const fs::path png = pasta / "dedo.png", bruto = pasta / "dedo.bir";
    for (const fs::path& link : {png, bruto}) {
        // The error_code overload reports a refusal instead of throwing; Windows, for one, may
        // deny links to an ordinary user, and the test is then skipped.
        std::error_code ec;
        fs::create_symlink(alheio, link, ec);
        if (ec) GTEST_SKIP() << "este sistema não cria links simbólicos aqui: " << ec.message();
    }
    const Bytes bir = plataforma::montarRegistroBIR(imagemMinuscula(), 500);
    auto s = capturar({png.string()}, bir);
    ASSERT_TRUE(s.has_value()) << s.error().mensagem();
    EXPECT_EQ(ler(alheio), Bytes({'i', 'n', 't', 'a', 'c', 't', 'o'}));
    // symlink_status looks at the entry itself. status would follow a link and report a regular
    // file even if the link were still there.
    for (const fs::path& arquivo : {png, bruto})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(arquivo))) << arquivo;
    EXPECT_EQ(ler(bruto), bir);
    auto img = plataforma::decodificarPNG(ler(png));
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->pixels, imagemMinuscula().pixels);
}

TEST_F(ComandoCapturar, DPIArredondadoSoNaLinha) {
    Bytes bir = plataforma::montarRegistroBIR(imagemMinuscula(), 0);
    // Finds the image block through the little-endian offset in bytes 12 and 13, then rewrites its
    // resolution in place.
    const size_t bloco = bir[12] | (bir[13] << 8);
    bir[bloco + 28] = 197;  // 197 pixels per centimetre: 500.38 dpi
    bir[bloco + 33] = 2;
    const std::string png = (pasta / "a.png").string();
    ASSERT_TRUE(capturar({png}, bir).has_value());
    // 197 * 2.54 = 500.38 is printed as 500; the text shown to the user has no decimals.
    EXPECT_NE(saida.str().find(", 500 dpi -> "), std::string::npos) << saida.str();
}

// The raw bytes are kept when decoding fails, so the record can still be examined, and the error
// says where they are. No PNG is left, since there is no image to put in it.
TEST_F(ComandoCapturar, RegistroQueNaoDecodificaFicaSalvo) {
    const std::string png = (pasta / "dedo.png").string();
    const std::string bruto = (pasta / "dedo.bir").string();
    auto s = capturar({png}, Bytes(10, 7));
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().mensagem(),
              "leitor #3 entregou 10 bytes, mas a imagem não foi decodificada (BIR com 10 bytes, menor que o "
              "cabeçalho "
              "(32)); BIR salvo em " +
                  bruto);
    EXPECT_EQ(ler(bruto), Bytes(10, 7));
    EXPECT_FALSE(fs::exists(png));
}

// The capture itself fails here, so there are no bytes to keep, unlike a record that arrives but
// does not decode. The prompt has already been printed by then.
TEST_F(ComandoCapturar, FalhaDoWBFSemArquivos) {
    teste::Roteiro r;
    r.capturar = static_cast<std::int32_t>(0x80098008);
    // The reject detail is reported in the message as "motivo WBF 0x7".
    r.motivo = 7;
    const std::string png = (pasta / "dedo.png").string();
    auto s = comandoCapturar({png}, saida, erros, {}, teste::wbfFalso(r));
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(
        s.error().mensagem(),
        "captura ruim (motivo WBF 0x7): WinBioCaptureSample falhou (HRESULT 0x80098008): limpe o leitor e "
        "encoste o dedo de novo, parado e sem arrastar");
    EXPECT_EQ(saida.str(), "Encoste o dedo no leitor...\n");
    EXPECT_TRUE(fs::is_empty(pasta));
}

TEST_F(ComandoCapturar, BrutoQueNaoPodeSerGravado) {
    // The folder "falta" is not created, so neither file could be written; the error names the
    // .bir, which shows that the raw file is tried first.
    const std::string png = (pasta / "falta" / "dedo.png").string();
    auto s = capturar({png}, plataforma::montarRegistroBIR(imagemMinuscula(), 500));
    ASSERT_FALSE(s.has_value());
    const std::string inicio = "salvar " + (pasta / "falta" / "dedo.bir").string() + ": ";
    // What follows the prefix comes from the system and varies with it, so just the start is
    // compared.
    EXPECT_EQ(s.error().mensagem().substr(0, inicio.size()), inicio) << s.error().mensagem();
    EXPECT_TRUE(s.error().causa().has_value());
}

TEST_F(ComandoCapturar, EsperaInvalidaNaoCaptura) {
    const std::string png = (pasta / "dedo.png").string();
    // Zero and a negative number fall below the range, 86401 is one above it, and 1.5 and nan are
    // not whole numbers.
    for (const char* espera : {"0", "-3", "1.5", "86401", "nan"}) {
        auto s = capturar({"-espera", espera, png}, plataforma::montarRegistroBIR(imagemMinuscula(), 500));
        ASSERT_FALSE(s.has_value()) << espera;
        EXPECT_EQ(s.error().mensagem(),
                  "-espera precisa ser um número inteiro de segundos, de 1 a 86400 (por exemplo, -espera 90)")
            << espera;
        EXPECT_TRUE(teste::chamadas().empty()) << espera;
        EXPECT_EQ(saida.str(), "") << espera;
    }
}

// No finger within the deadline: the capture is cancelled, the user is told what to do, nothing is
// saved; on a terminal the seconds left count down on one line, erased before the error shows.
TEST_F(ComandoCapturar, PrazoSemDedo) {
    struct Caso {
        std::vector<std::string> args;
        bool terminal;
        std::string saida;
    };
    const std::string png = (pasta / "dedo.png").string();
    // The line takes 22 columns, counting the ellipsis as one although it is three bytes in UTF-8.
    // The first return goes back to overwrite it with spaces, and the second leaves the cursor at
    // the start for whatever is printed next.
    const std::string linhaVazia = "\r" + std::string(22, ' ') + "\r";  // "aguardando o dedo… 1 s" erased
    // The two cases also cover both spellings of the option: a separate value after -espera and
    // --espera=2. Without a terminal no countdown is printed, so redirected output stays free of
    // carriage returns.
    const Caso casos[] = {
        {{"-espera", "1", png}, false, "Encoste o dedo no leitor...\n"},
        {{"--espera=2", png},
         true,
         "Encoste o dedo no leitor...\n\raguardando o dedo… 2 s\raguardando o dedo… 1 s" + linhaVazia},
    };
    for (const Caso& c : casos) {
        saida.str("");
        auto s = esperarEmVao(c.args, {.terminal = c.terminal});
        ASSERT_FALSE(s.has_value());
        // Matches the deadlines in the table above: the terminal case waits 2 s, the other 1 s.
        const std::string segundos = c.terminal ? "2" : "1";
        EXPECT_EQ(s.error().mensagem(), "nenhum dedo encostado no leitor em " + segundos +
                                            " s: rode de novo e encoste o dedo logo depois de \"Encoste o "
                                            "dedo no leitor...\", ou dê mais tempo com -espera SEGUNDOS");
        EXPECT_EQ(saida.str(), c.saida);
        // The deadline cancels the capture and still closes the session; there is no Free because
        // no sample was delivered.
        EXPECT_EQ(teste::chamadas(),
                  (std::vector<std::string>{"OpenSession", "CaptureSample", "Cancel", "CloseSession"}));
        EXPECT_TRUE(fs::is_empty(pasta));
    }
}

// In a console of its own the command takes the framework's focus for the capture and gives it back.
TEST_F(ComandoCapturar, FocoDoConsoleProprio) {
    const Bytes bir = plataforma::montarRegistroBIR(imagemMinuscula(), 500);
    teste::Roteiro r;
    r.amostra = bir;
    const std::string png = (pasta / "dedo.png").string();
    ASSERT_TRUE(
        comandoCapturar({png}, saida, erros, {.foco = plataforma::Foco::servico}, teste::wbfFalso(r)));
    // Focus is taken once the session is open and given back before it closes, after the sample
    // has been freed.
    EXPECT_EQ(teste::chamadas(), (std::vector<std::string>{"OpenSession", "AcquireFocus", "CaptureSample",
                                                           "Free", "ReleaseFocus", "CloseSession"}));
}

// Readers are numbered by identity, not by the framework's unit: unplugged and plugged again, a reader
// gets a new unit and may come first in the framework's list, and keeps its number.
TEST(ComandoLeitores, NumerosQueSobrevivemAoReplugue) {
    // Only the unit number varies between pluggings; the instance path and the names stay the
    // same, as they must for the reader to keep its identity. This reader reports no serial.
    auto digitalPersona = [](std::uint32_t unidade) {
        return teste::esquemaUnidade(unidade, u"USB\\VID_05BA&PID_000A\\6&2A", u"Leitor biométrico",
                                     u"DigitalPersona", u"U.are.U 4500");
    };
    auto secuGen = [](std::uint32_t unidade) {
        return teste::esquemaUnidade(unidade, u"USB\\VID_1162&PID_2200\\H58", u"SecuGen USB", u"SecuGen",
                                     u"Hamster Pro 20", plataforma::wbf::kCapacidadeSensor, u"H58");
    };
    // Unit numbers appear nowhere in the listing, and the "série" line is printed just for the
    // reader that has a serial. In the first round the reader printed as #2 is unit 1 and comes
    // first in the framework's list.
    const std::string listagem =
        "#1  DigitalPersona U.are.U 4500  (Leitor biométrico)\n    USB\\VID_05BA&PID_000A\\6&2A\n"
        "#2  SecuGen Hamster Pro 20  (SecuGen USB)\n    USB\\VID_1162&PID_2200\\H58\n    série H58\n";
    const std::vector<std::vector<std::vector<std::uint8_t>>> plugues = {
        {secuGen(1), digitalPersona(2)},  // as first plugged
        {digitalPersona(3), secuGen(1)},  // the DigitalPersona plugged again
        {secuGen(4), digitalPersona(3)},  // and then the SecuGen
    };
    for (const auto& unidades : plugues) {
        teste::Roteiro r;
        r.unidades = unidades;
        std::ostringstream saida;
        ASSERT_TRUE(comandoLeitores(saida, teste::wbfFalso(r)).has_value());
        EXPECT_EQ(saida.str(), listagem);
    }
}

// An empty list is an error too, not an empty success, and its message points to the command that
// looks for the cause.
TEST(ComandoLeitores, NenhumLeitorOuFalha) {
    std::ostringstream saida;
    auto s = comandoLeitores(saida, teste::wbfFalso({}));
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(
        s.error().mensagem(),
        "nenhum leitor com driver WBF encontrado — rode \"connector-tavrino diagnosticar\" para ver a causa");

    teste::Roteiro r;
    r.enumerar = static_cast<std::int32_t>(0x800706BA);
    s = comandoLeitores(saida, teste::wbfFalso(r));
    ASSERT_FALSE(s.has_value());
    // The first 53 characters run up to the colon after the code; the advice that follows is not
    // compared here.
    EXPECT_EQ(s.error().mensagem().substr(0, 53), "WinBioEnumBiometricUnits falhou (HRESULT 0x800706BA):");
    EXPECT_EQ(saida.str(), "");
}

// A system that delivers the image alone (libfprint): the raw side file holds that image in the record
// form, with its resolution, readable by its owner only.
TEST_F(ComandoCapturar, SistemaQueEntregaSoAImagemGanhaORegistroDela) {
    const std::string png = (pasta / "dedo.png").string();
    const std::string bruto = (pasta / "dedo.bir").string();
    // The folder is not emptied between rounds, so the 508 dpi round also shows that files from an
    // earlier capture are replaced.
    for (const double dpi : {500.0, 508.0}) {
        saida.str("");
        // The last field, the raw record, is empty: this is how a sample says that it has an image
        // and nothing else.
        const teste::LeitoresFalsos leitores(
            {.capturas = {plataforma::Amostra{imagemMinuscula(), dpi, 1, {}}}});
        ASSERT_TRUE(comandoCapturar({png}, saida, erros, {}, leitores).has_value());
        EXPECT_EQ(saida.str(), "Encoste o dedo no leitor...\nOK: leitor #1, 4x2 px, " +
                                   std::to_string(static_cast<int>(dpi)) + " dpi -> " + png +
                                   " (bruto: " + bruto + ")\n");
        EXPECT_EQ(ler(bruto),
                  plataforma::montarRegistroBIR(imagemMinuscula(), static_cast<std::uint16_t>(dpi)));
        const auto doBruto = plataforma::decodificarBIR(ler(bruto));
        ASSERT_TRUE(doBruto.has_value()) << doBruto.error().mensagem();
        EXPECT_EQ(doBruto->Imagem.pixels, imagemMinuscula().pixels);
        // Both values are whole numbers, so they pass through the record's 16-bit field and come
        // back exactly equal.
        EXPECT_EQ(doBruto->DPI, dpi);
#ifndef _WIN32
        EXPECT_EQ(fs::status(bruto).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
#endif
    }
}

// The readers' own failure reaches the user unchanged and nothing is saved.
TEST_F(ComandoCapturar, FalhaDoLeitorSemArquivos) {
    const auto semLeitor =
        teste::falhaDoLeitor(plataforma::TipoFalha::semLeitor, "nenhum leitor", "plugue um");
    const teste::LeitoresFalsos leitores({.capturas = {nucleo::falha(semLeitor)}});
    auto s = comandoCapturar({(pasta / "dedo.png").string()}, saida, erros, {}, leitores);
    ASSERT_FALSE(s.has_value());
    // Compares the whole error, so a wrapper or an added prefix would fail the test.
    EXPECT_TRUE(s.error() == semLeitor);
    EXPECT_TRUE(fs::is_empty(pasta));
}

// The text differs from the one for WBF readers above: the message for an empty list comes from
// the source of readers, not from the command.
TEST(ComandoLeitores, NenhumLeitorNasPalavrasDoSistema) {
    std::ostringstream saida;
    const teste::LeitoresFalsos leitores({});
    auto s = comandoLeitores(saida, leitores);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().mensagem(), "nenhum leitor no sistema de teste");
}
