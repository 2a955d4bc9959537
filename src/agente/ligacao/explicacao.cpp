#include "agente/ligacao/explicacao.hpp"

#include "hub/url.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"

namespace agente {
namespace {

bool eDoTipo(const nucleo::Erro& erro, plataforma::FalhaRede tipo) {
    const auto* carga = erro.procurar<plataforma::FalhaRede>();
    return carga != nullptr && *carga == tipo;
}

bool contem(const std::string& texto, std::string_view trecho) {
    return texto.find(trecho) != std::string::npos;
}

}  // namespace

std::string explicarErroConexao(const nucleo::Erro& erro, std::string_view urlDiscada) {
    using plataforma::FalhaRede;
    const std::string url = hub::urlSemCredenciais(urlDiscada);
    const std::string& texto = erro.mensagem();
    if (eDoTipo(erro, FalhaRede::nomeNaoEncontrado))
        return nucleo::formatar(
            "o endereço do servidor em %s não foi encontrado (DNS): confira a URL e a internet do PC", url);
    if (eDoTipo(erro, FalhaRede::conexaoRecusada) || contem(texto, "connection refused") ||
        contem(texto, "actively refused"))
        return nucleo::formatar(
            "o servidor em %s não respondeu (porta fechada): confira a URL e a porta; o servidor de "
            "biometria "
            "pode estar fora do ar",
            url);
    if (contem(texto, "certificate") || contem(texto, "x509"))
        return "o certificado HTTPS do servidor não foi aceito: confira a data e a hora do Windows e se a "
               "URL é a "
               "do Tavrino (wss://)";
    if (contem(texto, "status code 101"))
        return nucleo::formatar(
            "o servidor em %s respondeu, mas não é o de biometria (caminho errado): use a URL exata "
            "informada no "
            "Tavrino",
            url);
    if (eDoTipo(erro, FalhaRede::tempoEsgotado) || erro.contem(nucleo::errPrazoExcedido()))
        return nucleo::formatar(
            "tempo esgotado ao falar com %s: firewall, antivírus ou proxy da rede pode estar bloqueando a "
            "saída",
            url);
    return nucleo::formatar("falha ao conectar em %s: %v", url, erro);
}

}  // namespace agente
