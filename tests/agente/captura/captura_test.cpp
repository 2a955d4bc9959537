/*
 * Drives the capture functions against scripted fakes and checks both what comes back and which
 * framework calls were made. wbfFalso loads a script and starts the recorded call list afresh, and
 * teste::chamadas() reads that list back; both are shared state, so a script has to be loaded
 * before the capture it serves. The concurrency tests hold one capture open on another thread and
 * look at what a second caller gets meanwhile. The tests of a chosen reader and of reader identity
 * depend on the readers that the fake lists.
 */
#include "agente/captura/captura.hpp"
#include "agente/captura/leitores_numerados.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "../../apoio/log_teste.hpp"
#include "../../plataforma/winbio/wbf_falso.hpp"
#include "leitores_falsos.hpp"
#include "plataforma/png.hpp"
#include "plataforma/winbio/leitores_winbio.hpp"
#include "plataforma/winbio/registro_bir.hpp"

using agente::capturarParaTeste;
using agente::capturarPNG;
using agente::capturarPNGCtx;
using nucleo::Contexto;
using plataforma::Foco;
using Chamadas = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

// Fifteen different values, 0 to 238 in steps of 17, so a pixel lost or moved on the way through a
// record or a PNG shows up in the comparison.
plataforma::ImagemCinza imagemEmDegraus() {
    plataforma::ImagemCinza img{5, 3, {}};
    for (int i = 0; i < 15; ++i)
        img.pixels.push_back(static_cast<std::uint8_t>(i * 17));
    return img;
}

// A record whose resolution is 197 pixels per centimetre (500.38 dpi).
std::vector<std::uint8_t> registroEmCentimetros() {
    auto bir = plataforma::montarRegistroBIR(imagemEmDegraus(), 0);
    // Bytes 12 and 13 of the record hold the offset of the image block, low byte first; the
    // patches below count from it.
    const size_t bloco = bir[12] | (bir[13] << 8);
    // The resolution takes two bytes, low byte first: 197 + 0 * 256 = 197.
    bir[bloco + 28] = 197;
    bir[bloco + 29] = 0;
    // With 2 in this byte the resolution counts per centimetre, so the decoder has to multiply it
    // by 2.54 to get dpi.
    bir[bloco + 33] = 2;
    return bir;
}

// Unit 3 is what appears as "leitor #3" in the error text of the tests that use this script.
teste::Roteiro comAmostra(std::vector<std::uint8_t> bir) {
    teste::Roteiro r;
    r.amostra = std::move(bir);
    r.unidadeCapturada = 3;
    return r;
}

}  // namespace

TEST(CapturarPNGCtx, DevolvePNGEDPISemArredondar) {
    const auto& wbf = teste::wbfFalso(comAmostra(registroEmCentimetros()));
    auto r = capturarPNGCtx(Contexto::fundo(), Foco::janela, wbf);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    // 197 * 2.54 = 500.38, so a result rounded to 500 would fail here.
    EXPECT_DOUBLE_EQ(r->DPI, 197 * 2.54);
    auto volta = plataforma::decodificarPNG(r->PNG);
    ASSERT_TRUE(volta.has_value());
    EXPECT_EQ(volta->largura, 5);
    EXPECT_EQ(volta->pixels, imagemEmDegraus().pixels);
}

// The first failure comes before there is a sample; the second comes after it, when the ten bytes
// delivered cannot hold the 32-byte header.
TEST(CapturarPNGCtx, Falhas) {
    teste::Roteiro falhaWBF;
    // The code is too large for a positive int32_t; the cast keeps its bits, which the message
    // prints back as 0x80070005.
    falhaWBF.abrir = static_cast<std::int32_t>(0x80070005);
    auto r = capturarPNGCtx(Contexto::fundo(), Foco::janela, teste::wbfFalso(falhaWBF));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(
        r.error().mensagem(),
        "WinBioOpenSession falhou (HRESULT 0x80070005): abra o conector como Administrador (a imagem pura do "
        "dedo só é liberada para administrador)");

    r = capturarPNGCtx(Contexto::fundo(), Foco::janela,
                       teste::wbfFalso(comAmostra(std::vector<std::uint8_t>(10))));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(),
              "leitor #3: imagem não decodificada: BIR com 10 bytes, menor que o cabeçalho (32)");
    // The outer error adds the reader's number, and the decoder's own message stays reachable as
    // its cause.
    ASSERT_TRUE(r.error().causa().has_value());
    EXPECT_EQ(r.error().causa()->mensagem(), "BIR com 10 bytes, menor que o cabeçalho (32)");
}

// capturarParaTeste refuses at once while the reader is held, so its success after a failed decode
// shows that the first capture let the reader go.
TEST(CapturarPNG, FalhaDeDecodificacaoLiberaOLeitor) {
    const auto& wbf = teste::wbfFalso(comAmostra(std::vector<std::uint8_t>(10)));
    EXPECT_FALSE(capturarPNG(Foco::janela, wbf).has_value());
    // Changes the script behind the same wbf: the capture below still goes through the reference
    // taken earlier, but now gets a readable record.
    teste::wbfFalso(comAmostra(plataforma::montarRegistroBIR(imagemEmDegraus(), 500)));
    auto r = capturarParaTeste(Contexto::fundo(), Foco::janela, wbf);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->DPI, 500.0);
}

TEST(CapturarParaTeste, LeitorOcupadoRespondeNaHora) {
    teste::Roteiro r;
    r.esperarCancelamento = true;
    const auto& wbf = teste::wbfFalso(r);
    auto doServidor = std::async(std::launch::async, [&] { return capturarPNG(Foco::janela, wbf); });
    // Without this wait the test capture could take the reader first, and would then sit waiting
    // for a finger instead of being refused.
    teste::esperarCaptura();

    auto teste1 = capturarParaTeste(Contexto::fundo(), Foco::janela, wbf);
    ASSERT_FALSE(teste1.has_value());
    EXPECT_TRUE(teste1.error() == agente::errLeitorOcupado());
    EXPECT_EQ(teste1.error().mensagem(),
              "o leitor está atendendo um pedido do Tavrino agora; tente o teste em instantes");
    EXPECT_FALSE(teste1.error().causa().has_value());
    // The list still holds just the server's two calls, so the refusal happened before a second
    // session was opened.
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CaptureSample"})) << "o teste não tocou no WBF";

    wbf.tabela().Cancel(42);  // the finger never comes: end the server's capture from outside
    // get() blocks until the server's capture ends, so the Cancel has to come before it.
    auto servidor = doServidor.get();
    ASSERT_FALSE(servidor.has_value());
    EXPECT_EQ(servidor.error().procurar<plataforma::FalhaLeitor>()->Codigo, 0x80098004u);
}

TEST(CapturarPNG, SegundaCapturaEsperaAPrimeira) {
    teste::Roteiro r;
    r.esperarCancelamento = true;
    const auto& wbf = teste::wbfFalso(r);
    auto primeira = std::async(std::launch::async, [&] { return capturarPNG(Foco::janela, wbf); });
    teste::esperarCaptura();
    auto segunda = std::async(std::launch::async, [&] { return capturarPNG(Foco::janela, wbf); });
    // Still pending after 200 ms: unlike capturarParaTeste, capturarPNG queues for the reader. The
    // call list below confirms that it has not opened a session yet.
    EXPECT_EQ(segunda.wait_for(200ms), std::future_status::timeout);
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CaptureSample"}));

    wbf.tabela().Cancel(42);
    (void)primeira.get();
    (void)segunda.get();
    // The second session opens after the first one closes. A single Cancel is enough for both,
    // since the fake stays cancelled and the second capture ends without a Cancel of its own; no
    // Free appears because neither capture got a sample.
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CaptureSample", "Cancel", "CloseSession",
                                           "OpenSession", "CaptureSample", "CloseSession"}));
}

// A station tied to a reader captures from it alone: a finger on another reader is left unused and the
// wait goes on; a reader that is not connected gives way to any, with a log line; no choice lists
// nothing.
TEST(CapturarPNGDoLeitor, SoDoLeitorEscolhido) {
    struct Caso {
        const char* nome;
        std::string leitor;
        // Readers touched, in order, one for each capture.
        std::vector<std::uint32_t> dedosEm;
        Chamadas chamadas;
        std::vector<std::string> log;
        std::uint32_t tocado;  // the reader whose finger is the answer
    };
    const Chamadas umaCaptura = {"OpenSession", "CaptureSample", "Free", "CloseSession"};
    // Choosing a reader costs a listing first, whose result has its own Free before the session
    // opens.
    const Chamadas listarECapturar = {"EnumBiometricUnits", "Free", "OpenSession",
                                      "CaptureSample",      "Free", "CloseSession"};
    // The finger on reader 1 is discarded and a second capture follows without listing again: 6 +
    // 4 = 10 calls.
    Chamadas duasCapturas = listarECapturar;
    duasCapturas.insert(duasCapturas.end(), umaCaptura.begin(), umaCaptura.end());
    const Caso casos[] = {
        {"qualquer", "", {2}, umaCaptura, {}, 2},
        {"o escolhido", "Fab Dois, série S2", {1, 2}, duasCapturas, {}, 2},
        {"desconectado",
         "Fab Três, série S3",
         {1},
         listarECapturar,
         {"leitor escolhido (Fab Três, série S3) não está conectado: a leitura vale para qualquer leitor"},
         1},
    };
    for (const Caso& c : casos) {
        teste::LogTeste log;
        teste::Roteiro r = comAmostra(plataforma::montarRegistroBIR(imagemEmDegraus(), 500));
        // Manufacturer, model and serial make up the identity compared with the choice: unit 2
        // becomes "Fab Dois, série S2". No unit gives "Fab Três, série S3", which is the
        // disconnected case.
        r.unidades = {teste::esquemaUnidade(1, u"USB\\1", u"", u"Fab", u"Um", 1, u"S1"),
                      teste::esquemaUnidade(2, u"USB\\2", u"", u"Fab", u"Dois", 1, u"S2")};
        r.dedosEm = c.dedosEm;
        const auto png = agente::capturarPNGDoLeitor(nucleo::Contexto::fundo(), Foco::janela, c.leitor,
                                                     teste::wbfFalso(r));
        ASSERT_TRUE(png.has_value()) << c.nome << ": " << png.error().mensagem();
        EXPECT_EQ(teste::chamadas(), c.chamadas) << c.nome;
        EXPECT_EQ(log.comPrefixo("leitor escolhido"), c.log) << c.nome;
        EXPECT_EQ(png->Leitor, c.tocado) << c.nome;
    }
}

// A station tied to reader 2: a record unread from reader 1 is that reader's finger and is left unused;
// one unread from reader 2 is the answer.
TEST(CapturarPNGDoLeitor, RegistroIlegivelDeOutroLeitorFicaDeLado) {
    const plataforma::Leitor um{1, "Fab", "Um", "", "USB\\1", "S1"};
    const plataforma::Leitor dois{2, "Fab", "Dois", "", "USB\\2", "S2"};
    // The failure carries the raw bytes and the number of the reader they came from; that number
    // decides whether the capture goes on or ends.
    auto ilegivel = [](std::uint32_t leitor) {
        return nucleo::Resultado<plataforma::Amostra>(nucleo::falha(
            nucleo::Erro::comCarga("imagem não decodificada", plataforma::RegistroIlegivel{{1, 2, 3}, leitor},
                                   nucleo::Erro("curto"))));
    };
    const plataforma::Amostra boa{imagemEmDegraus(), 500, 2, {}};
    // The fake hands out its captures in order: reader 1's unreadable record first, then the good
    // sample from reader 2.
    const teste::LeitoresFalsos deOutro({.leitores = std::vector{um, dois}, .capturas = {ilegivel(1), boa}});
    const auto png =
        agente::capturarPNGDoLeitor(nucleo::Contexto::fundo(), Foco::janela, "Fab Dois, série S2", deOutro);
    ASSERT_TRUE(png.has_value()) << png.error().mensagem();
    EXPECT_EQ(deOutro.capturasFeitas(), 2);

    // Same order, but the unreadable record now comes from the chosen reader, so the capture ends
    // there and the good sample is left unused.
    const teste::LeitoresFalsos doEscolhido(
        {.leitores = std::vector{um, dois}, .capturas = {ilegivel(2), boa}});
    const auto falha = agente::capturarPNGDoLeitor(nucleo::Contexto::fundo(), Foco::janela,
                                                   "Fab Dois, série S2", doEscolhido);
    ASSERT_FALSE(falha.has_value());
    EXPECT_EQ(falha.error().mensagem(), "imagem não decodificada");
    EXPECT_EQ(doEscolhido.capturasFeitas(), 1);
}

// The identity the station shows for the reader that took a capture: the connected reader with that ID,
// nothing when none has it or the readers cannot be listed.
TEST(IdentidadeDoID, LeitorConectadoComOID) {
    plataforma::Leitor um;
    um.ID = 4;
    um.Fabricante = "Fab";
    um.Modelo = "Um";
    um.Serie = "S1";
    // Copies the first reader, so manufacturer stays the same and the fields set below are what
    // tell the two apart.
    plataforma::Leitor dois = um;
    dois.ID = 7;
    dois.Modelo = "Dois";
    dois.Serie = "";
    // With no serial, the identity falls back to the instance path, without the "série" label.
    dois.Instancia = "/dev/bus/usb/001/007";
    const teste::LeitoresFalsos conectados({.leitores = std::vector{um, dois}});
    EXPECT_EQ(agente::identidadeDoID(7, conectados), "Fab Dois, /dev/bus/usb/001/007");
    EXPECT_EQ(agente::identidadeDoID(4, conectados), "Fab Um, série S1");
    EXPECT_EQ(agente::identidadeDoID(5, conectados), "");
    // A failed listing gives the same empty text as an unknown ID; the caller gets no error to
    // handle.
    const teste::LeitoresFalsos semLista({.leitores = nucleo::falha(nucleo::Erro("sem serviço"))});
    EXPECT_EQ(agente::identidadeDoID(4, semLista), "");
}
