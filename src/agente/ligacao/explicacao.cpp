/*
 * Turns the error of a failed connection into one Portuguese sentence for the panel and the log.
 * explicarErroConexao tests the error cause by cause and returns at the first match, so the order
 * of its tests is part of the result. Typed payloads found with `procurar` are the main evidence;
 * for a refused connection or certificate, words in the message serve as well. Proxy failures go
 * on to explicarFalhaProxy and typed certificate refusals to explicarCertificado. Nothing is kept
 * between calls.
 */
#include "agente/ligacao/explicacao.hpp"

#include "agente/ligacao/explicacao_proxy.hpp"
#include "hub/url.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"
#include "plataforma/textos_sistema.hpp"

namespace agente {
namespace {

// False both when the error carries no FalhaRede and when it carries a different one, so callers
// need no null test.
bool eDoTipo(const nucleo::Erro& erro, plataforma::FalhaRede tipo) {
    const auto* carga = erro.procurar<plataforma::FalhaRede>();
    return carga != nullptr && *carga == tipo;
}

bool contem(const std::string& texto, std::string_view trecho) {
    return texto.find(trecho) != std::string::npos;
}

// The reason the TLS layer gave for refusing the certificate, in words that say what to check.
std::string explicarCertificado(const plataforma::CertificadoRecusado& recusado, const std::string& url) {
    using plataforma::MotivoCertificado;
    // There is no default: `outro` leaves the switch for the general sentence below, which quotes
    // the description that came with the refusal.
    switch (recusado.motivo) {
        case MotivoCertificado::vencido:
            return "o certificado HTTPS do servidor está vencido: confira a data e a hora do computador; se "
                   "estiverem certas, o certificado do servidor precisa ser renovado";
        case MotivoCertificado::aindaNaoValido:
            return "o certificado HTTPS do servidor ainda não vale na data deste computador: confira a "
                   "data e a hora do computador";
        case MotivoCertificado::deOutroNome:
            return nucleo::formatar(
                "o certificado HTTPS do servidor não é do endereço em %s: confira se a URL é a do Tavrino "
                "(wss://)",
                url);
        case MotivoCertificado::autoridadeDesconhecida:
            return "o certificado HTTPS do servidor foi emitido por uma autoridade que este computador não "
                   "reconhece: confira se a URL é a do Tavrino (wss://) e se um proxy ou antivírus da rede "
                   "intercepta as conexões HTTPS";
        case MotivoCertificado::revogado:
            return "o certificado HTTPS do servidor foi revogado: confira se a URL é a do Tavrino (wss://)";
        case MotivoCertificado::outro:
            break;
    }
    return nucleo::formatar(
        "o certificado HTTPS do servidor não foi aceito (%s): confira a data e a hora do computador e se a "
        "URL é a do Tavrino (wss://)",
        recusado.descricao);
}

}  // namespace

std::string explicarErroConexao(const nucleo::Erro& erro, std::string_view urlDiscada) {
    using plataforma::FalhaRede;
    // Stripped once, before any test, so that the sentences below name this copy and not
    // `urlDiscada`.
    const std::string url = hub::urlSemCredenciais(urlDiscada);
    const std::string& texto = erro.mensagem();
    // A failure at the proxy comes first: the server itself was never reached.
    if (const auto* proxy = erro.procurar<rede::FalhaProxy>()) return explicarFalhaProxy(*proxy, url);
    if (eDoTipo(erro, FalhaRede::nomeNaoEncontrado))
        return nucleo::formatar(
            "o endereço do servidor em %s não foi encontrado (DNS): confira a URL e a internet do PC", url);
    // The text tests catch a refusal that carries no FalhaRede; "actively refused" is how Windows
    // words it. The search is case-sensitive.
    if (eDoTipo(erro, FalhaRede::conexaoRecusada) || contem(texto, "connection refused") ||
        contem(texto, "actively refused"))
        return nucleo::formatar(
            "o servidor em %s não respondeu (porta fechada): confira a URL e a porta; o servidor de "
            "biometria "
            "pode estar fora do ar",
            url);
    // The typed refusal must come before the text test that follows: it knows the reason, so
    // `vencido` gets the expired-certificate sentence, while the word "certificate" alone can only
    // lead to the general one.
    if (const auto* recusado = erro.procurar<plataforma::CertificadoRecusado>())
        return explicarCertificado(*recusado, url);
    if (contem(texto, "certificate") || contem(texto, "x509"))
        return nucleo::formatar(
            "o certificado HTTPS do servidor não foi aceito: confira %s e se a URL é a do Tavrino (wss://)",
            plataforma::textosSistema().relogio);
    // 101 is the HTTP status that accepts a WebSocket upgrade; an error text naming it is taken to
    // mean that a server answered without switching protocols.
    if (contem(texto, "status code 101"))
        return nucleo::formatar(
            "o servidor em %s respondeu, mas não é o de biometria (caminho errado): use a URL exata "
            "informada no "
            "Tavrino",
            url);
    // A time-out may show as a FalhaRede payload or as errPrazoExcedido, so both are asked.
    if (eDoTipo(erro, FalhaRede::tempoEsgotado) || erro.contem(nucleo::errPrazoExcedido()))
        return nucleo::formatar(
            "tempo esgotado ao falar com %s: firewall, antivírus ou proxy da rede pode estar bloqueando a "
            "saída",
            url);
    return nucleo::formatar("falha ao conectar em %s: %v", url, erro);
}

}  // namespace agente
