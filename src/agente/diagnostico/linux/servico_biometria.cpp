// Linux has no biometric service between the agent and the reader: libfprint opens the USB device
// itself, and fails when another program (fprintd, another agent) already holds it.
#include "agente/diagnostico/servico_biometria.hpp"

#include "agente/diagnostico/linux/leitores_livres.hpp"
#include "nucleo/formatacao.hpp"

namespace agente {

Verificacao verificarLeitoresLivres(const std::vector<plataforma::OcupanteLeitor>& ocupantes) {
    if (ocupantes.empty())
        return passou(nomeVerificacaoServicoBiometria,
                      "libfprint acessa o leitor direto; nenhum outro programa está usando o leitor");
    const plataforma::OcupanteLeitor& o = ocupantes.front();
    return falhou(
        nomeVerificacaoServicoBiometria,
        nucleo::formatar("o leitor %s está em uso por outro programa: %s (pid %d)", o.leitor, o.programa,
                         o.pid),
        "feche esse programa e rode de novo; se for o fprintd (login por digital do Linux), pare-o com "
        "\"sudo systemctl stop fprintd\"");
}

Verificacao verificarServicoBiometria() {
    const auto usb = plataforma::listarDispositivosUSB("/sys/bus/usb/devices", "/dev",
                                                       plataforma::tabelaLibfprintInstalada());
    return verificarLeitoresLivres(plataforma::ocupantesDosLeitores(usb, "/proc"));
}

}  // namespace agente
