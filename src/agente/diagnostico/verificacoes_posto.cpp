#include "agente/diagnostico/verificacoes_posto.hpp"

#include "agente/ligacao/explicacao.hpp"
#include "hub/url.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/textos_sistema.hpp"
#include "rede/escolha_proxy.hpp"

namespace agente {
namespace {

// "; proxy: http://host:porta (where it was set)" when the connection goes through one; nothing when it
// goes direct or the proxy setting cannot be read (the dial's own error then says why).
std::string textoDoProxy(const std::string& url, std::string_view proxyDoPosto) {
    const auto u = hub::analisarURL(url);
    if (!u) return {};
    const auto proxy = rede::proxyPara(*u, proxyDoPosto);
    if (!proxy || !*proxy) return {};
    return nucleo::formatar("; proxy: %s (%s)", (*proxy)->mostrado, (*proxy)->origem);
}

}  // namespace

Verificacao verificarAdministrador(plataforma::Processo& processo) {
    const plataforma::TextosSistema& textos = plataforma::textosSistema();
    const std::string nome = std::string("Permissão de ") + textos.administrador;
    if (processo.elevado()) return passou(nome, std::string("conector rodando como ") + textos.administrador);
    return falhou(nome, std::string("conector rodando sem ") + textos.administrador, textos.elevar);
}

Verificacao verificarEnderecoServidor(const std::string& url) {
    const char* nome = "Configuração do posto";
    if (nucleo::aparar(url).empty())
        return falhou(
            nome, "URL do servidor de biometria não informada",
            "rode \"connector-tavrino configurar\" com o endereço mostrado em Postos de biometria no "
            "Tavrino (ou defina BIOMETRIA_SERVIDOR_URL)");
    const auto normalizada = hub::normalizarURL(url);
    if (!normalizada)
        return falhou(nome, normalizada.error().mensagem(), "a URL começa com ws:// ou wss:// (não http://)");
    return passou(nome, "servidor " + hub::urlSemCredenciais(*normalizada));
}

Verificacao verificarConfiguracao(const std::string& url, const std::string& token) {
    const char* nome = "Configuração do posto";
    Verificacao endereco = verificarEnderecoServidor(url);
    if (!endereco.OK) return endereco;
    if (!nucleo::aparar(token).empty()) return passou(nome, endereco.Detalhe + ", token informado");
    return falhou(
        nome, "token do posto não informado",
        "rode \"connector-tavrino configurar\" e cole o token do posto criado em Postos de biometria no "
        "Tavrino (ou defina BIOMETRIA_POSTO_TOKEN)");
}

Verificacao verificarVinculo(const Estado& estado) {
    const char* nome = "Vínculo com o Tavrino";
    switch (estado.Situacao) {
        case SituacaoPosto::online:
            return passou(nome, "computador vinculado");
        case SituacaoPosto::aguardandoVinculo: {
            const std::string& c = estado.Codigo;
            const std::string codigo = c.size() == 6 ? c.substr(0, 3) + " " + c.substr(3) : c;
            // Waiting for the code to be typed is the normal way in, not a fault: a warning that still
            // says what to do.
            return {nome, true, true, "aguardando vínculo, código " + codigo,
                    "no Tavrino, abra Postos de biometria e digite este código em Vincular computador"};
        }
        case SituacaoPosto::erro:
        case SituacaoPosto::semConfiguracao:
            return falhou(
                nome, estado.Detalhe,
                "se este computador deixou de ser usado, desative o posto em Postos de biometria; senão, "
                "reinstale o conector");
        case SituacaoPosto::iniciando:
        case SituacaoPosto::conectando:
        case SituacaoPosto::servicoParado:
        case SituacaoPosto::desconhecida:
            break;
    }
    return passouComAviso(nome, "ainda conectando ao Tavrino");
}

Verificacao verificarConexao(const std::string& url, const rede::OpcoesConexao& opcoes) {
    const char* nome = "Conexão com o servidor de biometria";
    const auto normalizada = hub::normalizarURL(url);
    if (!normalizada)
        return falhou(nome, normalizada.error().mensagem(),
                      "corrija a URL em \"connector-tavrino configurar\"");
    const auto conexao = rede::Conexao::discar(nucleo::Contexto::fundo(), *normalizada, opcoes);
    const std::string mostrada = hub::urlSemCredenciais(*normalizada);
    const std::string caminho = textoDoProxy(*normalizada, opcoes.proxy);
    if (!conexao)
        return falhou(nome, "não conectou em " + mostrada + caminho,
                      explicarErroConexao(conexao.error(), *normalizada));
    (void)(*conexao)->fechar(nucleo::Contexto::fundo(), 1000, "diagnostico");
    return passou(
        nome, "servidor respondeu em " + mostrada + " (o token é conferido ao rodar \"conectar\")" + caminho);
}

}  // namespace agente
