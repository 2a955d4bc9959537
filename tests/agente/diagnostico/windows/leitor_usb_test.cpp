// Reader and driver classification over the Plug-and-Play records, in the biometric framework's words.
#include "agente/diagnostico/leitor_usb.hpp"

#include <gtest/gtest.h>

using agente::classificarLeitorUSB;
using plataforma::DispositivoPnP;

namespace {

// These constants are compared in full with the solution text, so a change of wording in the
// classifier has to be repeated here.
const std::string kSecuGen =
    "instale o driver WBF da SecuGen: https://secugen.com/drivers/ (seção \"WBF and Windows Hello Drivers\" "
    "> "
    "SecuGen WBF Driver Installer). Não instale o SDK nem o driver FDx";
const std::string kDigitalPersona =
    "instale o driver WBF da DigitalPersona: https://www.hidglobal.com/drivers (driver WBF do U.are.U 4500). "
    "Não instale o SDK nem o driver FDx";
// For a maker without an approved driver the advice is to use another reader, in the place where
// the others get an installation instruction.
const std::string kFutronic =
    "Futronic: este leitor não tem driver WBF homologado; use SecuGen Hamster Pro 20 ou DigitalPersona "
    "U.are.U "
    "4500";
const std::string kNitgen =
    "Nitgen: este leitor não tem driver WBF homologado; use SecuGen Hamster Pro 20 ou DigitalPersona U.are.U "
    "4500";
const std::string kDesconhecido =
    "instale o driver WBF (\"compatível com Windows Hello\") do fabricante do leitor";
// Ends in a colon because the maker's own advice follows it. For Futronic with code 10 the
// expected text is this prefix plus kFutronic.
const std::string kReinstalar =
    "desplugue e plugue o leitor; se continuar, desinstale o dispositivo no Gerenciador de Dispositivos e "
    "reinstale o driver: ";
// Also a prefix: the SDK driver has to be removed before the maker's advice applies.
const std::string kSDK =
    "desinstale o SDK/driver FDx do fabricante (Gerenciador de Dispositivos > botão direito > Desinstalar "
    "dispositivo, marcando \"excluir o driver\"), desplugue, plugue e instale o driver WBF: ";
// Complete by itself: a disabled device only has to be enabled, so no maker's advice is added.
const std::string kHabilitar =
    "Gerenciador de Dispositivos > Dispositivos biométricos > botão direito no leitor > Habilitar "
    "dispositivo";

// The working case: class "Biometric" and error code 0.
const DispositivoPnP kHamster{"USB\\VID_1162&PID_2200\\5&2F1C", "SecuGen Hamster Pro 20", "Biometric", 0};
// Neither a known maker's identifier nor the biometric class, so it must be ignored wherever it
// stands in the list.
const DispositivoPnP kMouse{"USB\\VID_046D&PID_C077\\5&1", "Mouse USB", "Mouse", 0};

// There is no field for the warning flag, because it is expected to be false in every row.
struct Caso {
    const char* nome;
    std::vector<DispositivoPnP> dispositivos;
    bool ok;
    std::string detalhe;
    std::string solucao;
};

}  // namespace

// A record counts as a reader by a known maker's VID, in any letter case, or by the biometric
// class. Code 28 then means no driver, 22 disabled and 10 a driver error. Code 0 passes with the
// biometric class, while "USBDevice" means the SDK's driver. One working reader is enough to pass
// even after a faulty one; with only faulty ones the last is reported.
TEST(ClassificarLeitorUSB, Tabela) {
    // In the row with an empty class the second record decides. It has no name, so its device ID
    // stands in, and its class a"b\c is shown quoted with escapes, as "a\"b\\c". In the row with
    // two faulty readers, Hamster A has code 28 and U.are.U has code 22, so the answer is the
    // disabled one and kHabilitar.
    const Caso casos[] = {
        {"lista vazia",
         {},
         false,
         "Nenhum leitor de digital conectado",
         "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e espere o Windows "
         "reconhecer"},
        {"só um mouse",
         {kMouse},
         false,
         "Nenhum leitor de digital conectado",
         "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e espere o Windows "
         "reconhecer"},
        {"SecuGen com driver WBF", {kMouse, kHamster}, true, "SecuGen Hamster Pro 20 com driver WBF", ""},
        {"SecuGen sem driver (28)",
         {{"USB\\VID_1162&PID_2200\\1", "Hamster Pro 20", "", 28}},
         false,
         "Hamster Pro 20 está plugado, mas sem driver instalado (código 28)",
         kSecuGen},
        {"Futronic com erro 10",
         {{"USB\\VID_1491&PID_0020\\1", "Futronic FS80", "USB", 10}},
         false,
         "Futronic FS80 com erro de driver (código 10)",
         kReinstalar + kFutronic},
        {"DigitalPersona com o driver do SDK",
         {{"usb\\vid_05ba&pid_000a\\1", "U.are.U 4500", "USBDevice", 0}},
         false,
         "U.are.U 4500 está com o driver do SDK do fabricante (classe \"USBDevice\"), não com o driver WBF",
         kSDK + kDigitalPersona},
        {"classe vazia e com aspas, sem nome",
         {{"USB\\VID_0A86&PID_0001\\1", "", "", 0}, {"USB\\VID_0A86&PID_0002\\2", "", "a\"b\\c", 0}},
         false,
         "USB\\VID_0A86&PID_0002\\2 está com o driver do SDK do fabricante (classe \"a\\\"b\\\\c\"), não com "
         "o "
         "driver WBF",
         kSDK + kNitgen},
        {"fabricante desconhecido, classe em qualquer caixa",
         {{"USB\\VID_27C6&PID_5110\\1", "Goodix", "bIoMeTrIc", 0}},
         true,
         "Goodix com driver WBF",
         ""},
        {"fabricante desconhecido desativado (22)",
         {{"USB\\VID_27C6&PID_5110\\1", "Goodix", "BIOMETRIC", 22}},
         false,
         "Goodix está desativado no Windows (código 22)",
         kHabilitar},
        {"biométrico sem driver de fabricante desconhecido (28)",
         {{"ACPI\\FPC0001\\1", "Leitor", "Biometric", 28}},
         false,
         "Leitor está plugado, mas sem driver instalado (código 28)",
         kDesconhecido},
        {"leitor com problema antes de um que funciona",
         {{"USB\\VID_1162&PID_2200\\1", "Hamster A", "", 28}, kHamster},
         true,
         "SecuGen Hamster Pro 20 com driver WBF",
         ""},
        {"dois leitores com problema: vale o último",
         {{"USB\\VID_1162&PID_2200\\1", "Hamster A", "", 28},
          kMouse,
          {"USB\\VID_05BA&PID_000A\\1", "U.are.U", "Biometric", 22}},
         false,
         "U.are.U está desativado no Windows (código 22)",
         kHabilitar},
    };
    for (const Caso& c : casos) {
        const agente::Verificacao v = classificarLeitorUSB(c.dispositivos);
        EXPECT_EQ(v.Nome, "Leitor USB e driver") << c.nome;
        EXPECT_EQ(v.OK, c.ok) << c.nome;
        // Classification of a list gives a pass or a failure in these rows; the warning belongs to
        // a query that failed, tested further down.
        EXPECT_FALSE(v.Aviso) << c.nome;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.nome;
        // Compared for passing rows too, where the solution has to be empty.
        EXPECT_EQ(v.Solucao, c.solucao) << c.nome;
    }
}

// The forms are general advice when the maker is unknown, an installation instruction when it has
// a driver, and a change of reader when it has none. A bare "VID_1162" is enough to find the
// maker, without the rest of a device ID.
TEST(SolucaoDriver, TresFormas) {
    EXPECT_EQ(agente::solucaoDriver(std::nullopt), kDesconhecido);
    EXPECT_EQ(agente::solucaoDriver(agente::fabricanteDoDispositivo("VID_1162")), kSecuGen);
    EXPECT_EQ(agente::solucaoDriver(agente::fabricanteDoDispositivo("VID_05BA")), kDigitalPersona);
    EXPECT_EQ(agente::solucaoDriver(agente::fabricanteDoDispositivo("VID_1491")), kFutronic);
    EXPECT_EQ(agente::solucaoDriver(agente::fabricanteDoDispositivo("VID_0A86")), kNitgen);
}

// A failed query must not block the diagnosis: the check passes with a warning and carries the
// error text in parentheses.
TEST(VerificarLeitorUSB, ConsultaQueFalhaViraAviso) {
    // The return type is spelled out because a failure built from an error alone does not say
    // which list type it stands for.
    const auto v = agente::verificarLeitorUSB([]() -> nucleo::Resultado<std::vector<DispositivoPnP>> {
        return nucleo::falha(nucleo::Erro("consulta de dispositivos falhou: exit status 1"));
    });
    EXPECT_TRUE(v.OK);
    EXPECT_TRUE(v.Aviso);
    EXPECT_EQ(v.Detalhe,
              "não foi possível consultar os dispositivos (consulta de dispositivos falhou: exit status 1); "
              "seguindo pelo WBF");
    EXPECT_EQ(v.Solucao, "");
}

// A successful query gives the same verdict as classifying its list directly, with no warning left
// set.
TEST(VerificarLeitorUSB, ListaVaiParaAClassificacao) {
    const auto v = agente::verificarLeitorUSB(
        [] { return nucleo::Resultado<std::vector<DispositivoPnP>>(std::vector<DispositivoPnP>{kHamster}); });
    EXPECT_TRUE(v.OK);
    EXPECT_FALSE(v.Aviso);
    EXPECT_EQ(v.Detalhe, "SecuGen Hamster Pro 20 com driver WBF");
}
