#include "agente/posto/configurar.hpp"

#include <optional>

#include "agente/api/cliente_local.hpp"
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
                                 std::ostream& saida, std::ostream& erros, bool entradaDoConsole,
                                 const AvisoAoServico& avisarServico) {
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
    saida << "Configuração salva em " << plataforma::textoCaminho(caminho) << '\n';
    if (token.empty())
        saida << "Sem token: o posto vai mostrar um código de vinculação no painel do Vestrio; digite-o em "
                 "Postos de biometria no Tavrino.\n";
    if (auto r = avisarServico(); r) {
        saida << "Serviço do conector avisado: ele passa a usar a nova configuração agora.\n";
    } else {
        saida << "Serviço do conector não avisado (" << r.error().mensagem()
              << "): a nova configuração vale quando ele iniciar.\n";
    }
    if (imprimirVerificacoes(saida, {verificarConexao(url)}) > 0)
        return nucleo::falha(nucleo::Erro(
            "o servidor não respondeu; a configuração foi salva: confira o endereço e a rede e rode "
            "\"connector-tavrino configurar\" de novo"));
    saida << "Servidor respondeu: configuração concluída. Para conferir o leitor, rode "
             "\"connector-tavrino diagnosticar\".\n";
    return {};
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
