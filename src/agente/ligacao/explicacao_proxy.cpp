/*
 * Chooses the sentence for a failure at the proxy from its `tipo`, filling in the proxy's address
 * and, depending on the case, where it was set, the HTTP status or the server's address. It holds
 * no state; explicarErroConexao calls it before testing any other cause and passes the address
 * already stripped of credentials.
 */
#include "agente/ligacao/explicacao_proxy.hpp"

#include "nucleo/formatacao.hpp"

namespace agente {

std::string explicarFalhaProxy(const rede::FalhaProxy& falha, const std::string& url) {
    using Tipo = rede::FalhaProxy::Tipo;
    // Cases that point at a wrong proxy address also show `origem`, so the user knows which
    // setting to change; those about the proxy's answer show the status instead.
    switch (falha.tipo) {
        case Tipo::semResposta:
            return nucleo::formatar(
                "o proxy %s não respondeu: confira o endereço e a porta do proxy e se ele está no ar (proxy "
                "definido em: %s)",
                falha.proxy, falha.origem);
        case Tipo::pediuAutenticacao:
            return nucleo::formatar(
                "o proxy %s pede usuário e senha (%d): informe-os com \"connector-tavrino configurar -proxy "
                "http://usuario@host:porta\", que pergunta a senha sem mostrá-la",
                falha.proxy, falha.status);
        case Tipo::recusouAutenticacao:
            return nucleo::formatar(
                "o proxy %s recusou o usuário e a senha (%d): confira-os e informe de novo com "
                "\"connector-tavrino configurar -proxy http://usuario@host:porta\", que pergunta a senha sem "
                "mostrá-la",
                falha.proxy, falha.status);
        // The 403 is part of the sentence here, not taken from `falha.status` as in the other
        // cases that show a status.
        case Tipo::proibiu:
            return nucleo::formatar(
                "o proxy %s bloqueou a saída para %s (403): peça ao responsável pela rede para liberar o "
                "endereço do servidor de biometria no proxy",
                falha.proxy, url);
        case Tipo::destinoInacessivel:
            return nucleo::formatar(
                "o proxy %s não conseguiu chegar ao servidor em %s (HTTP %d): confira a URL; o servidor de "
                "biometria pode estar fora do ar",
                falha.proxy, url, falha.status);
        // Leaves the switch for the last return, which any `tipo` without a case of its own would
        // reach too.
        case Tipo::naoEProxy:
            break;
    }
    return nucleo::formatar(
        "o endereço %s não é de um proxy HTTP: confira o endereço e a porta do proxy com o responsável pela "
        "rede (proxy definido em: %s)",
        falha.proxy, falha.origem);
}

}  // namespace agente
