// Linux: the station reads a reader through libfprint, which drives the USB devices its hardware
// database lists; the kernel's own driver for a device does not matter, and there is no driver to
// install by hand: a reader is either in the installed libfprint or not.
#include "agente/diagnostico/textos_leitor_usb.hpp"

#include "agente/diagnostico/linux/suporte_libfprint.hpp"
#include "nucleo/formatacao.hpp"

namespace agente {
namespace {

// The reader recommended where the installed libfprint drives it.
constexpr std::uint16_t kFornecedorIndicado = 0x05BA, kProdutoIndicado = 0x000A;
// Goes with the two ids above: change all three together, or the advice names one reader and tests
// the table for another.
constexpr const char* kLeitorIndicado = "DigitalPersona U.are.U 4500";

// Four lower-case hex digits on each side, zero-padded as lsusb prints them: 0x05BA and 0x000A
// give "05ba:000a".
std::string textoId(std::uint16_t fornecedor, std::uint16_t produto) {
    return nucleo::formatar("%04x:%04x", fornecedor, produto);
}

// Shows the first of the known table paths as the place where the list was expected.
std::string semTabela() {
    return nucleo::formatar(
        "a lista de leitores do libfprint não foi encontrada (%s): instale o pacote libfprint-2-2 (sudo apt "
        "install libfprint-2-2) e rode de novo",
        plataforma::kTabelasLibfprint[0]);
}

// Ends a sentence about libfprint, hence "ele". solucaoDriver calls it after ruling out an empty
// table, so the named reader is suggested only when the installed version claims it; otherwise the
// user is sent to the public list.
std::string leitorSuportado(const plataforma::TabelaLibfprint& tabela) {
    if (tabela.suporta(kFornecedorIndicado, kProdutoIndicado))
        return nucleo::formatar("use um leitor que ele suporta, como o %s (USB %s)", kLeitorIndicado,
                                textoId(kFornecedorIndicado, kProdutoIndicado));
    return nucleo::formatar("use um leitor que ele suporta (lista em %s)", kListaLibfprint);
}

}  // namespace

std::string textoLeitorPronto(const plataforma::DispositivoPnP& d, const std::string& nome,
                              const plataforma::TabelaLibfprint& tabela) {
    // The driver libfprint runs for it when the listing could tell, else the one the table lists.
    std::string driver = d.Driver;
    // Empty when the instance path carries no USB vendor and product, as with the LIBFPRINT form
    // handled below.
    const auto id = plataforma::idUSBDaInstancia(d.ID);
    if (driver.empty() && id) {
        driver = tabela.driverDe(id->first, id->second);
    } else if (driver.empty() && d.ID.starts_with("LIBFPRINT\\")) {
        const std::string_view resto = std::string_view(d.ID).substr(10);
        driver = resto.substr(0, resto.find('\\'));
    }
    // No source named the driver; the reader still counts as ready, and the text just omits the
    // name.
    if (driver.empty()) return nucleo::formatar("%s, com driver do libfprint", nome);
    return nucleo::formatar("%s, com o driver %s do libfprint", nome, driver);
}

// The order of the cases matters: a disabled device is reported as such whatever the table says,
// and a missing table is ruled out before claiming that libfprint has no driver.
Verificacao problemaDoLeitor(const plataforma::DispositivoPnP& d, const std::string& nome,
                             const std::optional<FabricanteLeitor>& fabricante,
                             const plataforma::TabelaLibfprint& tabela) {
    const auto id = plataforma::idUSBDaInstancia(d.ID);
    // Carries its own leading space, so the messages append it directly and read well when it is
    // empty.
    const std::string usb = id ? " (USB " + textoId(id->first, id->second) + ")" : "";
    if (d.CodigoErro == 22)
        return falhou(
            nomeVerificacaoLeitorUSB,
            nucleo::formatar("%s está plugado, mas desativado no sistema%s", nome, usb),
            "desplugue e plugue o leitor; se continuar desativado, um bloqueio de USB (como o "
            "USBGuard) está barrando o leitor: libere-o nele (\"sudo usbguard list-devices\" mostra "
            "o número do leitor, \"sudo usbguard allow-device NÚMERO\" o libera)");
    // With no table loaded, the lack of a driver cannot be asserted, so the message says it is
    // unknown and the advice is to install the package that brings the table.
    if (tabela.porDriver.empty())
        return falhou(nomeVerificacaoLeitorUSB,
                      nucleo::formatar(
                          "%s está plugado, mas não se sabe se o libfprint tem driver para ele%s", nome, usb),
                      semTabela());
    return falhou(
        nomeVerificacaoLeitorUSB,
        nucleo::formatar("%s está plugado, mas o libfprint instalado não tem driver para ele%s", nome, usb),
        solucaoDriver(fabricante, tabela));
}

// Goes from the least known to the most: no table, unknown vendor, vendor with no supported
// product, vendor with other supported products. Each case relies on the earlier ones having
// returned.
std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante,
                          const plataforma::TabelaLibfprint& tabela) {
    if (tabela.porDriver.empty()) return semTabela();
    // A device of the Biometric class can get here without a vendor from the station's list, so
    // the advice cannot name a brand.
    if (!fabricante)
        return nucleo::formatar(
            "confira se o modelo está na lista do libfprint (%s): se estiver, atualize o libfprint (sudo apt "
            "update && sudo apt install libfprint-2-2); senão, %s",
            kListaLibfprint, leitorSuportado(tabela));
    const auto produtos = tabela.produtosDe(fabricante->Fornecedor);
    if (produtos.empty())
        return nucleo::formatar("o libfprint instalado não tem driver para nenhum leitor da %s; %s",
                                fabricante->Nome, leitorSuportado(tabela));
    std::string lista;
    // Products 0x0007 and 0x000A of vendor 0x05BA become "05ba:0007, 05ba:000a".
    for (const std::uint16_t p : produtos)
        lista += (lista.empty() ? "" : ", ") + textoId(fabricante->Fornecedor, p);
    return nucleo::formatar(
        "o libfprint instalado tem driver para outros leitores da %s (USB %s), não para "
        "este; %s",
        fabricante->Nome, lista, leitorSuportado(tabela));
}

// The check's words, against the table installed with libfprint.

std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante) {
    // This and the next two overloads match the platform-neutral calls in the USB check, which
    // knows nothing of a table; the versions taking one can be run against any table.
    return solucaoDriver(fabricante, plataforma::tabelaLibfprintInstalada());
}

std::string textoLeitorPronto(const plataforma::DispositivoPnP& d, const std::string& nome) {
    return textoLeitorPronto(d, nome, plataforma::tabelaLibfprintInstalada());
}

Verificacao problemaDoLeitor(const plataforma::DispositivoPnP& d, const std::string& nome,
                             const std::optional<FabricanteLeitor>& fabricante) {
    return problemaDoLeitor(d, nome, fabricante, plataforma::tabelaLibfprintInstalada());
}

// Covers two causes that look alike from here: the reader is not plugged in, or it is plugged in
// but unknown to the installed libfprint, which lsusb tells apart.
std::string solucaoSemLeitor() {
    return nucleo::formatar(
        "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e rode de novo; se ele já "
        "está plugado e aparece em \"lsusb\", o libfprint instalado não o conhece: confira se o modelo está "
        "na lista do libfprint (%s)",
        kListaLibfprint);
}

// Used for a pass with a warning, hence the closing words: the diagnosis goes on.
std::string textoConsultaFalhou(const nucleo::Erro& erro) {
    return "não foi possível consultar os dispositivos (" + erro.mensagem() + "); seguindo pelo libfprint";
}

}  // namespace agente
