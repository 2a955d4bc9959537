// Linux has no biometric service between the agent and the reader: libfprint opens the USB device
// itself, and fails when another program (fprintd, another agent) already holds it.
#include "agente/diagnostico/servico_biometria.hpp"

#include "agente/diagnostico/linux/leitores_livres.hpp"
#include "nucleo/formatacao.hpp"

namespace agente {

const char* const nomeVerificacaoServicoBiometria = "Leitor livre para o libfprint";

// Knows nothing of whether a reader is plugged in: an empty list passes, and a missing reader is
// for the USB check to report.
Verificacao verificarLeitoresLivres(const std::vector<plataforma::OcupanteLeitor>& ocupantes) {
    if (ocupantes.empty())
        return passou(
            nomeVerificacaoServicoBiometria,
            "o libfprint abre o leitor direto, sem serviço do sistema; nenhum outro programa (nem o "
            "fprintd) está com o leitor aberto");
    // One holder is reported at a time; with two, the second shows up on the next run, once the
    // first is gone.
    const plataforma::OcupanteLeitor& o = ocupantes.front();
    // The name must match exactly. fprintd gets its own advice because it is a system service,
    // stopped through systemctl, while another program is simply closed.
    if (o.programa == "fprintd")
        return falhou(
            nomeVerificacaoServicoBiometria,
            nucleo::formatar("o leitor %s está em uso pelo fprintd (pid %d), o serviço de login por digital "
                             "do Linux",
                             o.leitor, o.pid),
            "pare-o com \"sudo systemctl stop fprintd\" e rode de novo; se ninguém entra neste computador "
            "pela digital, \"sudo systemctl mask fprintd\" impede que ele volte a pegar o leitor (desfaça "
            "com "
            "\"sudo systemctl unmask fprintd\")");
    return falhou(nomeVerificacaoServicoBiometria,
                  nucleo::formatar("o leitor %s está em uso por outro programa: %s (pid %d)", o.leitor,
                                   o.programa, o.pid),
                  "feche esse programa e rode de novo; se for outra cópia do conector (o serviço no meio de "
                  "uma leitura), espere a leitura terminar");
}

// Finds the USB devices under sysfs with their nodes in /dev, then looks in /proc for processes
// holding them. The paths are fixed here, which leaves verificarLeitoresLivres a pure judgement
// over a list.
Verificacao verificarServicoBiometria() {
    const auto usb = plataforma::listarDispositivosUSB("/sys/bus/usb/devices", "/dev",
                                                       plataforma::tabelaLibfprintInstalada());
    return verificarLeitoresLivres(plataforma::ocupantesDosLeitores(usb, "/proc"));
}

}  // namespace agente
