#include "agente/entrada/configurar.hpp"

#include <optional>

#include "agente/api/cliente_local.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "agente/entrada/escolher_leitor.hpp"
#include "agente/entrada/qualidade_minima.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/opcoes.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/terminal.hpp"
#include "plataforma/textos_sistema.hpp"
#include "rede/endereco_proxy.hpp"

namespace agente {
namespace {

// One line (without its line break) or what was left before the end of the input, trimmed.
std::string lerResposta(std::istream& entrada) {
    std::string linha;
    std::getline(entrada, linha);
    return nucleo::aparar(linha);
}

// Typed without echo on a terminal, switched off before the prompt shows so that nothing typed at once
// is shown; the user's Enter is then written as the line break the terminal did not print.
std::string lerSegredo(std::istream& entrada, std::ostream& saida, const char* pergunta,
                       bool entradaDoConsole) {
    std::optional<plataforma::EcoDesligado> eco;
    if (entradaDoConsole) eco.emplace();
    saida << pergunta << std::flush;
    std::string segredo = lerResposta(entrada);
    if (eco && eco->desligou()) saida << '\n' << std::flush;
    return segredo;
}

nucleo::Status falhaDe(const Verificacao& v) {
    return nucleo::falha(nucleo::Erro(v.Detalhe + " — " + v.Solucao));
}

nucleo::Status salvar(const std::filesystem::path& caminho, const std::string& url,
                      const std::string& token) {
    if (auto r = salvarConfigPosto(caminho, url, token); !r)
        return nucleo::falha(nucleo::erroF("salvar %s: %w (rode como %s)", plataforma::textoCaminho(caminho),
                                           r.error(), plataforma::textosSistema().administrador));
    return {};
}

nucleo::Status salvarProxy(const std::filesystem::path& caminho, const std::string& proxy) {
    if (auto r = salvarProxyPosto(caminho, proxy); !r)
        return nucleo::falha(nucleo::erroF("salvar %s: %w (rode como %s)", plataforma::textoCaminho(caminho),
                                           r.error(), plataforma::textosSistema().administrador));
    return {};
}

// The proxy the station file holds now; an unreadable file holds none.
std::string proxyGuardado(const std::filesystem::path& caminho) {
    return lerConfigPosto(caminho).value_or(ConfigPosto{}).proxy;
}

// The proxy as given, checked; a user given without a password has it asked for, as the token is, so
// that it stays out of the shell's history and the process list. A password on the command line is
// already in both: it is refused, with how to type it instead.
nucleo::Resultado<std::string> proxyComSenha(const std::string& proxy, std::istream& entrada,
                                             std::ostream& saida, bool entradaDoConsole) {
    if (nucleo::aparar(proxy).empty()) return std::string();
    const auto analisado = rede::analisarProxy(proxy);
    if (!analisado) return nucleo::falha(analisado.error());
    if (!analisado->senha.empty())
        return nucleo::falha(nucleo::Erro(
            "a senha do proxy não vai na linha de comando, onde todos os usuários do computador a veem na "
            "lista de processos: rode \"connector-tavrino configurar -proxy http://usuario@host:porta\", só "
            "com o usuário, e digite a senha quando ela for perguntada (ela não aparece na tela)"));
    if (analisado->usuario.empty()) return proxy;
    const std::string senha = lerSegredo(entrada, saida, "Senha do proxy: ", entradaDoConsole);
    const auto arroba = proxy.rfind('@');
    std::string usuario = proxy.substr(0, arroba);
    if (usuario.ends_with(':')) usuario.pop_back();
    return usuario + ":" + rede::codificarPercentual(senha) + proxy.substr(arroba);
}

// After saving: the running service is asked to reload, and the user is told whether it was.
void avisarServicoDaMudanca(std::ostream& saida, const AvisoAoServico& avisarServico) {
    if (auto r = avisarServico(); r) {
        saida << "Serviço do conector avisado: ele passa a usar a nova configuração agora.\n";
    } else {
        saida << "Serviço do conector não avisado (" << r.error().mensagem()
              << "): a nova configuração vale quando ele iniciar.\n";
    }
}

// The service told, the server is checked through the proxy given; a failure when it did not answer, the
// file saved all the same.
nucleo::Status avisarEConferir(std::ostream& saida, const AvisoAoServico& avisarServico,
                               const std::string& url, const std::string& proxy) {
    avisarServicoDaMudanca(saida, avisarServico);
    if (imprimirVerificacoes(saida, {verificarConexao(url, {.proxy = proxy})}) > 0)
        return nucleo::falha(nucleo::Erro(
            "o servidor não respondeu; a configuração foi salva: confira o endereço e a rede e rode "
            "\"connector-tavrino configurar\" de novo"));
    saida << "Servidor respondeu: configuração concluída. Para conferir o leitor, rode "
             "\"connector-tavrino diagnosticar\".\n";
    return {};
}

// configurar -proxy alone: the address, the token and the reader stay; the service is told and the
// connection is checked through the new proxy with the address in force.
nucleo::Status configurarSoProxy(const std::string& proxy, std::ostream& saida,
                                 const AvisoAoServico& avisarServico) {
    const auto caminho = caminhoConfigPosto();
    if (auto r = salvarProxy(caminho, proxy); !r) return r;
    saida << "Configuração salva em " << plataforma::textoCaminho(caminho) << '\n';
    const ConfigPosto salvo = lerConfigPosto(caminho).value_or(ConfigPosto{});
    return avisarEConferir(saida, avisarServico, resolverConfig({.arquivo = {.url = salvo.url}}).url,
                           salvo.proxy);
}

}  // namespace

nucleo::Status comandoConfigurar(const std::vector<std::string>& args, std::istream& entrada,
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole,
                                 const AvisoAoServico& avisarServico) {
    nucleo::ConjuntoOpcoes opcoes("configurar", erros);
    std::string& url = opcoes.texto("url", "", "ws://host:porta ou wss://host[/caminho]");
    std::string& token = opcoes.texto("token", "", "token do posto (prefira digitar quando perguntado)");
    const std::string& leitor = opcoes.texto(
        "leitor", "",
        "número do leitor em \"connector-tavrino leitores\" do qual o posto lê (0: qualquer um)");
    std::string& proxy = opcoes.texto(
        "proxy", "",
        "proxy da rede: http://host:porta ou http://usuario@host:porta (a senha é perguntada); \"\" remove");
    const std::string& qualidade =
        opcoes.texto("qualidade", "",
                     "qualidade mínima (1 a 100) de cada leitura antes de enviá-la; 0 ou \"nenhuma\" remove");
    if (auto r = opcoes.analisar(args); !r) return r;

    const bool mudaProxy = opcoes.foiDada("proxy");
    // The minimum alone changes nothing else and asks nothing; the service takes it at once.
    if (opcoes.foiDada("qualidade")) {
        if (auto r = definirQualidadeMinima(qualidade, saida); !r) return r;
        if (url.empty() && token.empty() && !mudaProxy && leitor.empty()) {
            avisarServicoDaMudanca(saida, avisarServico);
            return {};
        }
    }
    if (mudaProxy) {
        auto completo = proxyComSenha(proxy, entrada, saida, entradaDoConsole);
        if (!completo) return nucleo::falha(completo.error());
        proxy = std::move(*completo);
    }
    // The reader alone changes nothing else and asks nothing.
    if (!leitor.empty()) {
        if (auto r = escolherLeitor(leitor, saida); !r || (url.empty() && token.empty() && !mudaProxy))
            return r;
    }
    if (mudaProxy && !opcoes.foiDada("url") && !opcoes.foiDada("token"))
        return configurarSoProxy(proxy, saida, avisarServico);

    // The address given as an option alone means "pair by code": the token is not asked for.
    const bool soOEndereco = !url.empty() && token.empty();
    if (url.empty()) {
        saida << "Endereço do servidor (mostrado em Postos de biometria no Tavrino): " << std::flush;
        url = lerResposta(entrada);
    }
    // A wrong address is refused before the token is asked for.
    if (auto r = conferirServidor(url); !r) return r;
    if (token.empty() && !soOEndereco) {
        token = lerSegredo(
            entrada, saida,
            "Token do posto (copiado ao criar o posto; deixe em branco para vincular por código): ",
            entradaDoConsole);
    }
    if (!token.empty()) {
        if (const Verificacao v = verificarConfiguracao(url, token); !v.OK) return falhaDe(v);
    }

    const auto caminho = caminhoConfigPosto();
    if (auto r = salvar(caminho, url, token); !r) return r;
    if (mudaProxy) {
        if (auto r = salvarProxy(caminho, proxy); !r) return r;
    }
    saida << "Configuração salva em " << plataforma::textoCaminho(caminho) << '\n';
    if (token.empty())
        saida << "Sem token: o posto vai mostrar um código de vinculação no painel do Vestrio; digite-o em "
                 "Postos de biometria no Tavrino.\n";
    return avisarEConferir(saida, avisarServico, url, proxyGuardado(caminho));
}

AvisoAoServico avisoPelaAPILocal() {
    return [] { return novoClienteLocal().Recarregar(); };
}

nucleo::Status conferirServidor(const std::string& url) {
    if (const Verificacao v = verificarEnderecoServidor(url); !v.OK) return falhaDe(v);
    return {};
}

nucleo::Status gravarServidor(const std::string& url) {
    if (auto r = conferirServidor(url); !r) return r;
    const auto caminho = caminhoConfigPosto();
    const auto atual = lerConfigPosto(caminho);
    const bool mesmoServidor = atual && atual->url == url;
    return salvar(caminho, url, mesmoServidor ? atual->token : "");
}

}  // namespace agente
