/*
 * Checks the reader layer against the scripted framework: how result codes become errors with
 * Portuguese hints, how unit schemas become reader records, and which framework calls a capture
 * makes. A typical test fills a Roteiro, passes wbfFalso(r) to listarLeitores or capturarBIR, then
 * compares both the result and the ordered log from chamadas. The logs pin resource handling: a
 * session that opened is closed, focus that was taken is released, and a returned buffer is freed,
 * on success and on failure alike. The cancellation test adds a second thread that ends the
 * context while the capture blocks.
 */
#include "plataforma/winbio/leitores_winbio.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "nucleo/formatacao.hpp"
#include "wbf_falso.hpp"

using nucleo::Contexto;
using plataforma::capturarBIR;
using plataforma::dicaDaFalha;
using plataforma::dicaHRESULT;
using plataforma::erroHRESULT;
using plataforma::Foco;
using plataforma::listarLeitores;
using Chamadas = std::vector<std::string>;

namespace {

// The expected texts are spelled out here, so a change of wording in the library fails these tests
// until both sides agree.
const std::string kDicaAdmin =
    "abra o conector como Administrador (a imagem pura do dedo só é liberada para administrador)";
const std::string kDicaServico =
    "o serviço de biometria do Windows (WbioSrvc) está parado: rode o conector como Administrador, que ele "
    "inicia o serviço, ou em services.msc inicie \"Serviço de Biometria do Windows\"";
const std::string kDicaCancelada =
    "a leitura foi cancelada (leitor desplugado ou outro programa pegou o leitor); tente de novo";
const std::string kDicaRuim = "limpe o leitor e encoste o dedo de novo, parado e sem arrastar";
const std::string kDicaDriver =
    "o driver deste leitor não entrega a imagem pura do dedo; use um leitor homologado (SecuGen Hamster Pro "
    "20 "
    "ou DigitalPersona U.are.U 4500)";
const std::string kDicaOcupado =
    "leitor ocupado por outro programa (Windows Hello, outro conector, programa de ponto): feche-o ou "
    "desplugue "
    "e plugue o leitor";

}  // namespace

// Several codes share one hint, and the entries with an empty text pin the codes that must yield
// no hint, zero among them.
TEST(DicaHRESULT, Tabela) {
    const std::pair<std::uint32_t, std::string> casos[] = {
        {0x80070005, kDicaAdmin},
        {0x80070426, kDicaServico},
        {0x800706BA, kDicaServico},
        {0x80098004, kDicaCancelada},
        {0x80098006, kDicaCancelada},
        {0x80098008, kDicaRuim},
        {0x8009800C, kDicaDriver},
        {0x8009800D, kDicaDriver},
        {0x8009800E, kDicaDriver},
        {0x8009800F, kDicaOcupado},
        {0x80098010, kDicaOcupado},
        {0x8009802A, kDicaOcupado},
        {0x80004001,
         "este leitor não entrega a imagem pura do dedo: instale o driver WBF do fabricante que libera a "
         "captura da imagem (no site do fabricante do leitor) ou use outro leitor (SecuGen Hamster Pro 20 ou "
         "DigitalPersona U.are.U 4500)"},
        {0x8009802C,
         "o Windows está com a entrada segura aprimorada (Enhanced Sign-in Security), que não libera a "
         "imagem "
         "do dedo do leitor embutido: use um leitor USB externo ou, em Configurações > Contas > Opções de "
         "entrada, ligue \"Entrar com uma câmera externa ou leitor de impressão digital\" e reinicie o PC"},
        {0x80098002,
         "o leitor sumiu do Windows (foi desplugado ou reiniciou): plugue-o de novo e tente outra vez"},
        {0x80098026,
         "o leitor não entregou imagem nenhuma: encoste o dedo de novo; se repetir, desplugue e plugue o "
         "leitor"},
        {0x80098032,
         "a biometria está desligada por política do Windows: peça ao responsável pelos PCs que ative a "
         "política \"Permitir o uso de biometria\""},
        {0x80098036,
         "o leitor falhou: desplugue e plugue o leitor direto numa porta USB do PC (sem hub); se continuar, "
         "reinstale o driver do fabricante"},
        {0x80098038,
         "o leitor não atende a uma Área de Trabalho Remota: rode o conector na sessão do próprio PC, "
         "sentado "
         "diante dele"},
        {0x80098003, ""},
        {0x80004002, ""},
        {0x8009800B, ""},
        {0x80098011, ""},
        {0x80098005, ""},
        {0x80004005, ""},
        {0, ""},
    };
    // The code is streamed in hexadecimal so a failing row can be found in the table.
    for (const auto& [codigo, dica] : casos)
        EXPECT_EQ(dicaHRESULT(codigo), dica) << std::hex << codigo;
}

// Success depends on the sign of the low 32 bits alone. 0xFFFFFFFF00000000 has low half 0 and
// 0x100000001 has low half 1, so both pass although the wide value is large.
TEST(ErroHRESULT, SoNegativoFalha) {
    for (std::uint64_t ok : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x7FFFFFFF},
                             std::uint64_t{0xFFFFFFFF00000000}, std::uint64_t{0x100000001}})
        EXPECT_TRUE(erroHRESULT("WinBioOpenSession", ok).has_value()) << std::hex << ok;

    auto e = erroHRESULT("WinBioOpenSession", 0xFFFFFFFF80070005);  // sign-extended in a machine word
    ASSERT_FALSE(e.has_value());
    // The message shows the code cut to 32 bits: 0xFFFFFFFF80070005 prints as 0x80070005.
    EXPECT_EQ(e.error().mensagem(), "WinBioOpenSession falhou (HRESULT 0x80070005): " + kDicaAdmin);
    // The origin and code also travel as a typed payload, so callers need not parse the message.
    const auto* carga = e.error().procurar<plataforma::FalhaLeitor>();
    ASSERT_NE(carga, nullptr);
    EXPECT_EQ(carga->Origem, "WinBioOpenSession");
    EXPECT_EQ(carga->Codigo, 0x80070005u);

    // Without a hint the message ends after the code, with no trailing colon.
    auto semDica = erroHRESULT("WinBioCancel", 0x80000001);
    ASSERT_FALSE(semDica.has_value());
    EXPECT_EQ(semDica.error().mensagem(), "WinBioCancel falhou (HRESULT 0x80000001)");
}

// The hint is found from the payload, not from the text, so it survives wrapping as long as each
// level uses %w.
TEST(DicaHRESULTDeErro, PercorreACadeia) {
    const nucleo::Erro base = plataforma::erroWinBio("WinBioCaptureSample", 0x80098010);
    const nucleo::Erro doisNiveis = nucleo::erroF("teste: %w", nucleo::erroF("leitor #3: %w", base));
    EXPECT_EQ(dicaDaFalha(base), kDicaOcupado);
    EXPECT_EQ(dicaDaFalha(doisNiveis), kDicaOcupado);
    // A chain that holds no reader failure gives an empty hint rather than an error.
    EXPECT_EQ(dicaDaFalha(nucleo::erroF("outro: %w", nucleo::Erro("sem WBF"))), "");
    EXPECT_EQ(dicaDaFalha(nucleo::erroF("texto %v", base)), "") << "%v keeps no cause";
}

// The fake returns a null array and a quantity of 0 here. That is a successful empty list, and the
// log shows no Free for the null array.
TEST(ListarLeitores, NenhumaUnidade) {
    auto l = listarLeitores(teste::wbfFalso({}));
    ASSERT_TRUE(l.has_value());
    EXPECT_TRUE(l->empty());
    EXPECT_EQ(teste::chamadas(), Chamadas{"EnumBiometricUnits"});
}

// Covers the order of the units, the decoding of fixed-size text fields and the release of the
// array. The IDs 7 and 2 are out of numeric order on purpose, so a sorted result would fail.
TEST(ListarLeitores, DuasUnidadesNaOrdemDoWBF) {
    const std::u16string longo(256, u'x');  // no terminating zero: all 256 units
    teste::Roteiro r;
    r.enumerar = 1;  // a success code other than zero
    // The second unit holds the hard texts: a field filled to its last unit, a surrogate without
    // its pair, a letter outside ASCII and an empty model.
    r.unidades = {
        teste::esquemaUnidade(7, u"USB\\VID_1162&PID_2200\\5&1", u"Leitor de digitais", u"SecuGen",
                              u"Hamster Pro 20"),
        teste::esquemaUnidade(2, longo, u"Sensor \xD800 sozinho", u"Digital\u00C9", u"", 0x0000010E),
    };
    auto l = listarLeitores(teste::wbfFalso(r));
    ASSERT_TRUE(l.has_value()) << l.error().mensagem();
    ASSERT_EQ(l->size(), 2u);
    EXPECT_EQ((*l)[0].ID, 7u);
    EXPECT_EQ((*l)[0].Fabricante, "SecuGen");
    EXPECT_EQ((*l)[0].Modelo, "Hamster Pro 20");
    EXPECT_EQ((*l)[0].Descricao, "Leitor de digitais");
    EXPECT_EQ((*l)[0].Instancia, "USB\\VID_1162&PID_2200\\5&1");
    EXPECT_EQ((*l)[0].Capacidades, 0x1u);
    EXPECT_EQ((*l)[1].ID, 2u);
    // Reading must stop at 256 units even with no zero; running on would pull the description into
    // the instance.
    EXPECT_EQ((*l)[1].Instancia, std::string(256, 'x'));
    // The lone surrogate has no UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ((*l)[1].Descricao, "Sensor \xEF\xBF\xBD sozinho");
    EXPECT_EQ((*l)[1].Fabricante, "Digital\xC3\x89");
    EXPECT_EQ((*l)[1].Modelo, "");
    EXPECT_EQ((*l)[1].Capacidades, 0x10Eu);
    // One Free covers both units, since they arrive in a single block.
    EXPECT_EQ(teste::chamadas(), (Chamadas{"EnumBiometricUnits", "Free"}));
}

TEST(ListarLeitores, FalhaDoWBF) {
    teste::Roteiro r;
    r.enumerar = static_cast<std::int32_t>(0x80070426);
    auto l = listarLeitores(teste::wbfFalso(r));
    ASSERT_FALSE(l.has_value());
    EXPECT_EQ(l.error().mensagem(), "WinBioEnumBiometricUnits falhou (HRESULT 0x80070426): " + kDicaServico);
    // No Free after a failed enumeration: the outputs were not set.
    EXPECT_EQ(teste::chamadas(), Chamadas{"EnumBiometricUnits"});
}

// With Foco::janela the focus calls must not appear in the log at all.
TEST(CapturarBIR, SucessoForaDoServicoSemFoco) {
    teste::Roteiro r;
    r.amostra = {1, 2, 3, 4, 5};
    r.unidadeCapturada = 3;
    r.capturar = 2;  // success codes above zero count as success
    r.abrir = 1;
    auto a = capturarBIR(Contexto::fundo(), Foco::janela, teste::wbfFalso(r));
    ASSERT_TRUE(a.has_value()) << a.error().mensagem();
    // The fake has already freed its buffer by now, so the result must own a copy of the bytes.
    EXPECT_EQ(a->BIR, r.amostra);
    EXPECT_EQ(a->Unidade, 3u);
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CaptureSample", "Free", "CloseSession"}));
}

// Release runs in reverse order of acquisition: the buffer, then the focus, then the session.
TEST(CapturarBIR, NoServicoTomaEDevolveOFoco) {
    teste::Roteiro r;
    r.amostra = {9};
    // A positive code counts as success here too, so the focus must still be given back.
    r.foco = 1;
    auto a = capturarBIR(Contexto::fundo(), Foco::servico, teste::wbfFalso(r));
    ASSERT_TRUE(a.has_value()) << a.error().mensagem();
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "AcquireFocus", "CaptureSample", "Free",
                                           "ReleaseFocus", "CloseSession"}));
}

// Each case pairs a scripted failure with the exact message and the exact calls. The calls show
// how far the capture got and that only what was acquired is released: a refused focus closes the
// session without ReleaseFocus, and a refused session is not closed.
TEST(CapturarBIR, Falhas) {
    struct Caso {
        const char* nome;
        Foco foco;
        teste::Roteiro roteiro;
        std::string mensagem;
        Chamadas esperadas;
    };
    // Starts from a default script, where every call succeeds, so each case states just what it
    // changes.
    auto roteiro = [](auto mudar) {
        teste::Roteiro r;
        mudar(r);
        return r;
    };
    const Caso casos[] = {
        {"sessão sem direitos",
         Foco::janela,
         roteiro([](teste::Roteiro& r) { r.abrir = static_cast<std::int32_t>(0x80070005); }),
         "WinBioOpenSession falhou (HRESULT 0x80070005): abra o conector como Administrador (a imagem pura "
         "do "
         "dedo só é liberada para administrador)",
         {"OpenSession"}},
        {"foco recusado",
         Foco::servico,
         roteiro([](teste::Roteiro& r) { r.foco = static_cast<std::int32_t>(0x80098010); }),
         "WinBioAcquireFocus falhou (HRESULT 0x80098010): " + kDicaOcupado,
         {"OpenSession", "AcquireFocus", "CloseSession"}},
        {"captura ruim com motivo 7",
         Foco::servico,
         roteiro([](teste::Roteiro& r) {
             // For a bad capture the message leads with the framework's reason, in hexadecimal
             // without padding: 7 gives 0x7.
             r.capturar = static_cast<std::int32_t>(0x80098008);
             r.motivo = 7;
         }),
         "captura ruim (motivo WBF 0x7): WinBioCaptureSample falhou (HRESULT 0x80098008): limpe o leitor e "
         "encoste o dedo de novo, parado e sem arrastar",
         {"OpenSession", "AcquireFocus", "CaptureSample", "ReleaseFocus", "CloseSession"}},
        {"captura ruim com motivo 0x1A",
         Foco::janela,
         roteiro([](teste::Roteiro& r) {
             // A reason above 9 tells hexadecimal from decimal: 0x1A would read 26 otherwise.
             r.capturar = static_cast<std::int32_t>(0x80098008);
             r.motivo = 0x1A;
         }),
         "captura ruim (motivo WBF 0x1A): WinBioCaptureSample falhou (HRESULT 0x80098008): " + kDicaRuim,
         {"OpenSession", "CaptureSample", "CloseSession"}},
        {"leitor ocupado",
         Foco::janela,
         roteiro([](teste::Roteiro& r) { r.capturar = static_cast<std::int32_t>(0x80098010); }),
         "WinBioCaptureSample falhou (HRESULT 0x80098010): " + kDicaOcupado,
         {"OpenSession", "CaptureSample", "CloseSession"}},
        {"falha sem dica",
         Foco::janela,
         roteiro([](teste::Roteiro& r) { r.capturar = static_cast<std::int32_t>(0x80004005); }),
         "WinBioCaptureSample falhou (HRESULT 0x80004005)",
         {"OpenSession", "CaptureSample", "CloseSession"}},
        {"captura ruim que devolve um buffer",
         Foco::servico,
         roteiro([](teste::Roteiro& r) {
             // A failing capture may still return a buffer. It must be freed before the focus is
             // released, so the log gains a Free compared with the earlier case with reason 7.
             r.capturar = static_cast<std::int32_t>(0x80098008);
             r.motivo = 7;
             r.amostra = {1, 2, 3};
             r.amostraComFalha = true;
         }),
         "captura ruim (motivo WBF 0x7): WinBioCaptureSample falhou (HRESULT 0x80098008): " + kDicaRuim,
         {"OpenSession", "AcquireFocus", "CaptureSample", "Free", "ReleaseFocus", "CloseSession"}},
        {"falha sem dica que devolve um buffer",
         Foco::janela,
         roteiro([](teste::Roteiro& r) {
             // The same duty to free holds for a failure that has no hint and no focus to release.
             r.capturar = static_cast<std::int32_t>(0x80004005);
             r.amostra = {4};
             r.amostraComFalha = true;
         }),
         "WinBioCaptureSample falhou (HRESULT 0x80004005)",
         {"OpenSession", "CaptureSample", "Free", "CloseSession"}},
    };
    for (const Caso& c : casos) {
        // The script is copied in, and the call also clears the log, so no case sees the calls of
        // the one before.
        auto a = capturarBIR(Contexto::fundo(), c.foco, teste::wbfFalso(c.roteiro));
        ASSERT_FALSE(a.has_value()) << c.nome;
        EXPECT_EQ(a.error().mensagem(), c.mensagem) << c.nome;
        EXPECT_EQ(teste::chamadas(), c.esperadas) << c.nome;
    }
}

// Adding the reason to the message must wrap the original error, not replace it; otherwise the
// payload and the hint found through it would be lost.
TEST(CapturarBIR, CapturaRuimGuardaACausa) {
    teste::Roteiro r;
    r.capturar = static_cast<std::int32_t>(0x80098008);
    r.motivo = 7;
    auto a = capturarBIR(Contexto::fundo(), Foco::janela, teste::wbfFalso(r));
    ASSERT_FALSE(a.has_value());
    const auto* carga = a.error().procurar<plataforma::FalhaLeitor>();
    ASSERT_NE(carga, nullptr);
    EXPECT_EQ(carga->Origem, "WinBioCaptureSample");
    EXPECT_EQ(carga->Codigo, 0x80098008u);
    EXPECT_EQ(dicaDaFalha(a.error()), kDicaRuim);
}

// Ending the context from another thread must call Cancel on the open session. The capture then
// returns the cancelled code, and the cleanup runs as for any other failure.
TEST(CapturarBIR, ContextoQueTerminaCancelaACaptura) {
    for (const Foco foco : {Foco::janela, Foco::servico}) {
        teste::Roteiro r;
        r.esperarCancelamento = true;
        // Must come before the thread starts: it lowers capturando, which the previous round left
        // true. Otherwise esperarCaptura could return before this round's capture began.
        const auto& wbf = teste::wbfFalso(r);
        auto [ctx, cancelar] = Contexto::comCancelamento(Contexto::fundo());
        std::thread t([&] {
            // Holds the cancellation back until the capture has been entered, which fixes the
            // order CaptureSample, Cancel in the log.
            teste::esperarCaptura();
            cancelar();
        });
        auto a = capturarBIR(ctx, foco, wbf);
        // Joined before the checks, because a failed ASSERT returns from the test and destroying a
        // joinable thread ends the process.
        t.join();
        ASSERT_FALSE(a.has_value());
        EXPECT_EQ(a.error().mensagem(), "WinBioCaptureSample falhou (HRESULT 0x80098004): " + kDicaCancelada);
        // Cancel falls between the capture and the cleanup: the session must still be open when it
        // is called. No Free appears, as a cancelled capture returns no buffer.
        const Chamadas esperadas = foco == Foco::servico
                                       ? Chamadas{"OpenSession", "AcquireFocus", "CaptureSample",
                                                  "Cancel",      "ReleaseFocus", "CloseSession"}
                                       : Chamadas{"OpenSession", "CaptureSample", "Cancel", "CloseSession"};
        EXPECT_EQ(teste::chamadas(), esperadas);
    }
}

// Once the capture has returned, its session is closed, so ending the context later must not reach
// Cancel with that session.
TEST(CapturarBIR, ContextoQueTerminaDepoisNaoTocaNaSessao) {
    teste::Roteiro r;
    r.amostra = {1};
    auto [ctx, cancelar] = Contexto::comCancelamento(Contexto::fundo());
    auto a = capturarBIR(ctx, Foco::janela, teste::wbfFalso(r));
    // Runs before the log is read, so a late Cancel would show up in the comparison below.
    cancelar();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CaptureSample", "Free", "CloseSession"}));
}
