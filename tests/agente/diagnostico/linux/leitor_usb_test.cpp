// The USB reader check in libfprint's words: against a table of the devices libfprint's drivers claim,
// and through the portable classification with the table installed with libfprint.
#include "agente/diagnostico/leitor_usb.hpp"

#include <gtest/gtest.h>

#include "agente/diagnostico/linux/suporte_libfprint.hpp"

using plataforma::DispositivoPnP;

namespace {

// DigitalPersona's 4000 and 4500 and an Elan sensor are driven; a Goodix sensor is a known reader
// without a driver.
const plataforma::TabelaLibfprint kTabela = plataforma::lerTabelaLibfprint(
    "# Supported by libfprint driver uru4000\n"
    "usb:v05BAp0007*\n"
    "usb:v05BAp000A*\n"
    "\n"
    "# Supported by libfprint driver elan\n"
    "usb:v04F3p0C7D*\n"
    "\n"
    "# Known unsupported devices\n"
    "usb:v27C6p5110*\n");
// A libfprint that does not drive the reader the check recommends.
const plataforma::TabelaLibfprint kSoElan = plataforma::lerTabelaLibfprint(
    "# Supported by libfprint driver elan\n"
    "usb:v04F3p0C7D*\n");
// Default-constructed, so it holds no entry. It stands for a machine where the libfprint table
// could not be read, and the advice then becomes kInstalarLibfprint instead of a statement about
// drivers.
const plataforma::TabelaLibfprint kSemTabela;

// Expected ending of the advice when the table in use drives USB 05ba:000a. kTabela has the line
// usb:v05BAp000A*, so the cases run against it end this way.
const std::string kIndicado =
    "use um leitor que ele suporta, como o DigitalPersona U.are.U 4500 (USB 05ba:000a)";
// Expected ending when the table does not drive 05ba:000a, as with kSoElan: recommending that
// model would send the user to a reader the installed libfprint cannot use, so the text points to
// the list instead.
const std::string kLista =
    "use um leitor que ele suporta (lista em https://fprint.freedesktop.org/supported-devices.html)";
const std::string kInstalarLibfprint =
    "a lista de leitores do libfprint não foi encontrada "
    "(/usr/lib/udev/hwdb.d/60-autosuspend-libfprint-2.hwdb): "
    "instale o pacote libfprint-2-2 (sudo apt install libfprint-2-2) e rode de novo";
// Expected for problem code 22. Reader 05ba:000a is in kTabela, so its driver exists and the
// advice is about replugging and unblocking, not about buying another reader.
const std::string kDesativado =
    "desplugue e plugue o leitor; se continuar desativado, um bloqueio de USB (como o USBGuard) está "
    "barrando o "
    "leitor: libere-o nele (\"sudo usbguard list-devices\" mostra o número do leitor, \"sudo usbguard "
    "allow-device NÚMERO\" o libera)";
// Expected start of the advice for a reader whose maker is not recognised. It stops at "senão, "
// on purpose: the cases append kIndicado or kLista, which both start in lower case to continue the
// sentence.
const std::string kConferirLista =
    "confira se o modelo está na lista do libfprint (https://fprint.freedesktop.org/supported-devices.html): "
    "se "
    "estiver, atualize o libfprint (sudo apt update && sudo apt install libfprint-2-2); senão, ";

// Vendor 1162 is in neither test table, and problem code 28 goes with an empty class. Both tests
// that deal with readers lacking a driver use it, so changing its name or ID changes the expected
// texts "Hamster Pro 20" and "USB 1162:2200".
const DispositivoPnP kHamster{"USB\\VID_1162&PID_2200\\1-5", "Hamster Pro 20", "", 28};

}  // namespace

// The driver name has three sources here: the entry's own fifth field, the middle part of a
// LIBFPRINT ID (virtual_image), or the table looked up by USB ID (05BA:000A gives uru4000). When
// none of them answers, as for the ACPI reader or 05BA:000B, the text falls back to "com driver do
// libfprint" without a name.
TEST(TextosLeitorUSBLinux, LeitorPronto) {
    const struct {
        DispositivoPnP d;
        std::string detalhe;
    } casos[] = {
        {{"USB\\VID_05BA&PID_000A\\1-2", "U.are.U 4500", "Biometric", 0},
         "U.are.U 4500, com o driver uru4000 do libfprint"},
        {{"LIBFPRINT\\virtual_image\\0", "Virtual image device for debugging", "Biometric", 0},
         "Virtual image device for debugging, com o driver virtual_image do libfprint"},
        {{"ACPI\\FPC0001\\1", "Leitor", "Biometric", 0}, "Leitor, com driver do libfprint"},
        {{"USB\\VID_05BA&PID_000B\\1-2", "Outro", "Biometric", 0}, "Outro, com driver do libfprint"},
        // The driver the listing learnt from libfprint wins over the table's.
        {{"USB\\VID_05BA&PID_000A\\1-2", "U.are.U 4500", "Biometric", 0, "upektc_img"},
         "U.are.U 4500, com o driver upektc_img do libfprint"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(agente::textoLeitorPronto(c.d, c.d.Nome, kTabela), c.detalhe) << c.d.ID;
}

// Covers how the advice is chosen: by problem code (22 is disabled), by whether a table exists, by
// maker, and by whether the table drives other models of that maker. For 05BA:000B the table has
// 0007 and 000A under the same vendor, so the text lists those two and says this model is not
// among them.
TEST(TextosLeitorUSBLinux, ProblemaDoLeitor) {
    const struct {
        const char* nome;
        DispositivoPnP d;
        // A reference, bound to the tables at namespace scope, which outlive the array. A
        // temporary table written inside a case should not be used here without checking its
        // lifetime.
        const plataforma::TabelaLibfprint& tabela;
        std::string detalhe, solucao;
    } casos[] = {
        {"SecuGen, que o libfprint não conhece", kHamster, kTabela,
         "Hamster Pro 20 está plugado, mas o libfprint instalado não tem driver para ele (USB 1162:2200)",
         "o libfprint instalado não tem driver para nenhum leitor da SecuGen; " + kIndicado},
        {"SecuGen, sem o leitor indicado na tabela", kHamster, kSoElan,
         "Hamster Pro 20 está plugado, mas o libfprint instalado não tem driver para ele (USB 1162:2200)",
         "o libfprint instalado não tem driver para nenhum leitor da SecuGen; " + kLista},
        {"outro modelo da DigitalPersona, com um driver do kernel",
         {"USB\\VID_05BA&PID_000B\\1-2", "U.are.U 5160", "usbfs", 0},
         kTabela,
         "U.are.U 5160 está plugado, mas o libfprint instalado não tem driver para ele (USB 05ba:000b)",
         "o libfprint instalado tem driver para outros leitores da DigitalPersona (USB 05ba:0007, "
         "05ba:000a), "
         "não para este; " +
             kIndicado},
        {"leitor conhecido sem suporte, de fabricante desconhecido",
         {"USB\\VID_27C6&PID_5110\\3-1", "Goodix Fingerprint", "Biometric", 28},
         kTabela,
         "Goodix Fingerprint está plugado, mas o libfprint instalado não tem driver para ele (USB 27c6:5110)",
         kConferirLista + kIndicado},
        {"sem caminho USB nem nome",
         {"ACPI\\FPC0001\\1", "", "Biometric", 28},
         kSoElan,
         "ACPI\\FPC0001\\1 está plugado, mas o libfprint instalado não tem driver para ele",
         kConferirLista + kLista},
        {"desativado",
         {"USB\\VID_05BA&PID_000A\\1-2", "U.are.U 4500", "Biometric", 22},
         kTabela,
         "U.are.U 4500 está plugado, mas desativado no sistema (USB 05ba:000a)",
         kDesativado},
        {"sem a tabela do libfprint", kHamster, kSemTabela,
         "Hamster Pro 20 está plugado, mas não se sabe se o libfprint tem driver para ele (USB 1162:2200)",
         kInstalarLibfprint},
    };
    for (const auto& c : casos) {
        // Mirrors the fallback the expected texts rely on: the ACPI case has an empty name, so its
        // ID "ACPI\FPC0001\1" opens the sentence. Both branches are lvalues of the same type, so
        // the reference binds to the case's own string without a copy.
        const std::string& nome = c.d.Nome.empty() ? c.d.ID : c.d.Nome;
        const auto v = agente::problemaDoLeitor(c.d, nome, agente::fabricanteDoDispositivo(c.d.ID), c.tabela);
        EXPECT_EQ(v.Nome, "Leitor USB e driver") << c.nome;
        EXPECT_FALSE(v.OK) << c.nome;
        // A reader without a usable driver is a failure and not a warning, so both flags have to
        // be false.
        EXPECT_FALSE(v.Aviso) << c.nome;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.nome;
        EXPECT_EQ(v.Solucao, c.solucao) << c.nome;
    }
    // With no maker and no table the answer is still to install libfprint: the missing table
    // decides before the maker matters.
    EXPECT_EQ(agente::solucaoDriver(std::nullopt, kSemTabela), kInstalarLibfprint);
}

// The check as it runs: the texts that need no table, and the installed table behind those that do.
TEST(VerificarLeitorUSBLinux, SemLeitorConsultaQueFalhaELeitorPronto) {
    // A working mouse is the sole device. It must not be counted as a reader, so the result is the
    // same as with nothing plugged in.
    const auto nenhum = agente::classificarLeitorUSB({{"USB\\VID_046D&PID_C077\\2-4", "Mouse", "usbhid", 0}});
    EXPECT_FALSE(nenhum.OK);
    EXPECT_EQ(nenhum.Detalhe, "Nenhum leitor de digital conectado");
    EXPECT_EQ(
        nenhum.Solucao,
        "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e rode de novo; se ele já "
        "está plugado e aparece em \"lsusb\", o libfprint instalado não o conhece: confira se o modelo "
        "está na lista do libfprint (https://fprint.freedesktop.org/supported-devices.html)");

    // The query is injected as a function, which lets the test make it fail without touching the
    // real sysfs. The error's message has to show up in parentheses in the detail.
    const auto consulta = agente::verificarLeitorUSB([]() -> nucleo::Resultado<std::vector<DispositivoPnP>> {
        return nucleo::falha(nucleo::Erro("sysfs ilegível"));
    });
    // OK and Aviso are both true: a failed query says nothing about the reader, so the check warns
    // but does not fail.
    EXPECT_TRUE(consulta.OK);
    EXPECT_TRUE(consulta.Aviso);
    EXPECT_EQ(consulta.Detalhe,
              "não foi possível consultar os dispositivos (sysfs ilegível); seguindo pelo libfprint");

    // GTEST_SKIP returns from the test body, so the checks that need no installed table come
    // before this point and still count on machines without it.
    if (!plataforma::tabelaLibfprintInstalada().suporta(0x05BA, 0x000A))
        GTEST_SKIP() << "a libfprint deste sistema não instalou a tabela de dispositivos";
    // The reader without a driver comes first in the list, so passing shows that a ready reader
    // later on wins over an earlier problem.
    const auto pronto = agente::classificarLeitorUSB(
        {kHamster, {"USB\\VID_05BA&PID_000A\\1-2", "U.are.U 4500", "Biometric", 0}});
    EXPECT_TRUE(pronto.OK);
    EXPECT_EQ(pronto.Detalhe, "U.are.U 4500, com o driver uru4000 do libfprint");
    // Debian's libfprint drives no SecuGen reader.
    EXPECT_EQ(agente::solucaoDriver(agente::fabricanteDoDispositivo(kHamster.ID)),
              "o libfprint instalado não tem driver para nenhum leitor da SecuGen; " + kIndicado);
}
