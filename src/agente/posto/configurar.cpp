#include "agente/posto/configurar.hpp"

#include <optional>

#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "agente/posto/escolher_leitor.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/opcoes.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/terminal.hpp"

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

}  // namespace

nucleo::Status comandoConfigurar(const std::vector<std::string>& args, std::istream& entrada,
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole) {
    nucleo::ConjuntoOpcoes opcoes("configurar", erros);
    std::string& url = opcoes.texto("url", "", "ws://host:porta ou wss://host[/caminho]");
    std::string& token = opcoes.texto("token", "", "token do posto (prefira digitar quando perguntado)");
    const std::string& leitor = opcoes.texto(
        "leitor", "",
        "número do leitor em \"connector-tavrino leitores\" do qual o posto lê (0: qualquer um)");
    if (auto r = opcoes.analisar(args); !r) return r;
    // The reader alone changes nothing else and asks nothing.
    if (!leitor.empty()) {
        if (auto r = escolherLeitor(leitor, saida); !r || (url.empty() && token.empty())) return r;
    }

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
    saida << "Configuração salva em " << plataforma::textoCaminho(caminho) << '\n';
    imprimirDiagnostico(saida, {verificarConexao(url)});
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
