#include "agente/posto/configurar.hpp"

#include <optional>

#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/opcoes.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/terminal.hpp"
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
        return nucleo::falha(nucleo::erroF("salvar %s: %w (rode como Administrador)",
                                           plataforma::textoCaminho(caminho), r.error()));
    return {};
}

nucleo::Status salvarProxy(const std::filesystem::path& caminho, const std::string& proxy) {
    if (auto r = salvarProxyPosto(caminho, proxy); !r)
        return nucleo::falha(nucleo::erroF("salvar %s: %w (rode como Administrador)",
                                           plataforma::textoCaminho(caminho), r.error()));
    return {};
}

// The proxy the station file holds now; an unreadable file holds none.
std::string proxyGuardado(const std::filesystem::path& caminho) {
    return lerConfigPosto(caminho).value_or(ConfigPosto{}).proxy;
}

// The proxy as given, checked; a user given without a password has it asked for, as the token is, so
// that it stays out of the shell's history and the process list.
nucleo::Resultado<std::string> proxyComSenha(const std::string& proxy, std::istream& entrada,
                                             std::ostream& saida, bool entradaDoConsole) {
    if (nucleo::aparar(proxy).empty()) return std::string();
    const auto analisado = rede::analisarProxy(proxy);
    if (!analisado) return nucleo::falha(analisado.error());
    if (analisado->usuario.empty() || !analisado->senha.empty()) return proxy;
    const std::string senha = lerSegredo(entrada, saida, "Senha do proxy: ", entradaDoConsole);
    const auto arroba = proxy.rfind('@');
    std::string usuario = proxy.substr(0, arroba);
    if (usuario.ends_with(':')) usuario.pop_back();
    return usuario + ":" + rede::codificarPercentual(senha) + proxy.substr(arroba);
}

// configurar -proxy alone: the address and the token stay; the connection is checked through the new
// proxy with the address in force.
nucleo::Status configurarSoProxy(const std::string& proxy, std::ostream& saida) {
    const auto caminho = caminhoConfigPosto();
    if (auto r = salvarProxy(caminho, proxy); !r) return r;
    saida << "Configuração salva em " << plataforma::textoCaminho(caminho) << '\n';
    const ConfigPosto salvo = lerConfigPosto(caminho).value_or(ConfigPosto{});
    imprimirDiagnostico(
        saida, {verificarConexao(resolverConfig("", "", "", "", salvo.url, "").url, {}, salvo.proxy)});
    return {};
}

}  // namespace

nucleo::Status comandoConfigurar(const std::vector<std::string>& args, std::istream& entrada,
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole) {
    nucleo::ConjuntoOpcoes opcoes("configurar", erros);
    std::string& url = opcoes.texto("url", "", "ws://host:porta ou wss://host[/caminho]");
    std::string& token = opcoes.texto("token", "", "token do posto (prefira digitar quando perguntado)");
    std::string& proxy = opcoes.texto(
        "proxy", "",
        "proxy da rede: http://host:porta ou http://usuario@host:porta (a senha é perguntada); \"\" remove");
    if (auto r = opcoes.analisar(args); !r) return r;

    const bool mudaProxy = opcoes.foiDada("proxy");
    if (mudaProxy) {
        auto completo = proxyComSenha(proxy, entrada, saida, entradaDoConsole);
        if (!completo) return nucleo::falha(completo.error());
        proxy = std::move(*completo);
    }
    if (mudaProxy && !opcoes.foiDada("url") && !opcoes.foiDada("token"))
        return configurarSoProxy(proxy, saida);

    if (url.empty()) {
        saida << "Endereço do servidor (mostrado em Postos de biometria no Tavrino): " << std::flush;
        url = lerResposta(entrada);
    }
    if (token.empty()) {
        token = lerSegredo(entrada, saida, "Token do posto (copiado ao criar o posto): ", entradaDoConsole);
    }
    if (const Verificacao v = verificarConfiguracao(url, token); !v.OK) return falhaDe(v);

    const auto caminho = caminhoConfigPosto();
    if (auto r = salvar(caminho, url, token); !r) return r;
    if (mudaProxy) {
        if (auto r = salvarProxy(caminho, proxy); !r) return r;
    }
    saida << "Configuração salva em " << plataforma::textoCaminho(caminho) << '\n';
    imprimirDiagnostico(saida, {verificarConexao(url, {}, proxyGuardado(caminho))});
    return {};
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
