/*
 * Turns a list of check results into a printed report, an optional support zip and the command's
 * status. comandoDiagnosticar parses the options, calls the checks through the function table it
 * receives and gathers their results in one list, which is printed first and then handed to
 * salvarPacote. checagensDoSistema binds that table to the real machine. A caller that accepts
 * -pacote must set estadoDoServico itself, because calling an empty std::function throws.
 */
#include "agente/diagnostico/diagnostico.hpp"

#include <iostream>

#include "agente/captura/foco_do_console.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/leitor_usb.hpp"
#include "agente/diagnostico/pacote_suporte.hpp"
#include "agente/diagnostico/servico_biometria.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "agente/diagnostico/verificacoes_wbf.hpp"
#include "agente/produto.hpp"
#include "nucleo/opcoes.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/terminal.hpp"

namespace agente {
namespace {

nucleo::Status salvarPacote(const std::filesystem::path& destino, const InsumosPacote& insumos) {
    // One instant serves the whole bundle, so the time written in versoes.txt and the one given to
    // the zip agree.
    const auto zip = montarPacoteSuporte(insumos, std::chrono::system_clock::now());
    if (!zip) return nucleo::falha(nucleo::erroF("montar o pacote de suporte: %w", zip.error()));
    // Returned unwrapped: gravarPacoteSuporte already names the path and says what to do.
    return gravarPacoteSuporte(destino, *zip);
}

}  // namespace

ChecagensDiagnostico checagensDoSistema() {
    ChecagensDiagnostico c;
    c.elevado = [] { return plataforma::processoAtual().elevado(); };
    c.administrador = [] { return verificarAdministrador(); };
    c.servicoBiometria = verificarServicoBiometria;
    c.leitorUSB = [] { return verificarLeitorUSB(); };
    c.wbf = [] { return verificarWBF(); };
    c.imagemPura = [] { return verificarImagemPura(); };
    c.configuracao = verificarConfiguracao;
    // Through the station file's proxy, as the service dials; an unreadable file holds none.
    c.conexao = [](const std::string& url) {
        return verificarConexao(
            url, {.proxy = lerConfigPosto(caminhoConfigPosto()).value_or(ConfigPosto{}).proxy});
    };
    // The stream pointer is null when stdout is not a terminal, so redirected output gets nothing
    // from it; it points at std::cout, not at the command's `saida`.
    c.leituraTeste = [] {
        return verificarLeituraTeste(focoDoConsole(), plataforma::leitoresDoSistema(),
                                     std::chrono::seconds(30),
                                     plataforma::saidaEhTerminal() ? &std::cout : nullptr);
    };
    c.leitores = [] { return listagemDeLeitores(); };
    return c;
}

nucleo::Status comandoDiagnosticar(const std::vector<std::string>& args, std::ostream& saida,
                                   std::ostream& erros, const ChecagensDiagnostico& c) {
    nucleo::ConjuntoOpcoes opcoes("diagnosticar", erros);
    // These are references into `opcoes`, bound before parsing: read them only after analisar has
    // run, and keep `opcoes` alive as long as they are used.
    const bool& leitura = opcoes.sinalizador("leitura", false, "pede o dedo e faz uma leitura de teste");
    const std::string& url = opcoes.texto("url", "", "URL do servidor (padrão: configuração salva)");
    const std::string& pacote = opcoes.texto(
        "pacote", "", "grava também um pacote de suporte (.zip) neste arquivo, para enviar ao suporte");
    if (auto r = opcoes.analisar(args); !r) return r;
    // A destination the bundle must not take is refused as a wrong option is, before the report runs.
    if (!pacote.empty()) {
        if (auto r = conferirDestinoDoPacote(plataforma::caminhoDeTexto(pacote)); !r) return r;
    }

    saida << "Diagnóstico do ConnectorTavrino (" << versao << ")\n\n";
    const bool elevado = c.elevado();
    // The braces guarantee evaluation from left to right, and the indexes on the next line depend
    // on this order: a check inserted among these four shifts them.
    std::vector<Verificacao> lista{c.administrador(), c.servicoBiometria(), c.leitorUSB(), c.wbf()};
    const bool leitorPronto = lista[0].OK && lista[1].OK && lista[2].OK && lista[3].OK;
    if (elevado) lista.push_back(c.imagemPura());

    // An unreadable station file fails this check; what could still be resolved is tested below.
    const ConfigEfetiva efetiva = configuracaoEfetiva({.url = url});
    // Runs even when the station file could not be read, because the failure that replaces the
    // result below takes its name from here.
    Verificacao configuracao = c.configuracao(efetiva.config.url, efetiva.config.token);
    if (efetiva.erroArquivo)
        configuracao = falhou(configuracao.Nome, efetiva.erroArquivo->mensagem(),
                              "rode \"connector-tavrino configurar\"");
    lista.push_back(std::move(configuracao));
    if (!efetiva.config.url.empty()) lista.push_back(c.conexao(efetiva.config.url));

    // Without elevation, or with one of the first four checks failed, the test reading is left out
    // and adds no entry to the report.
    if (leitura && elevado && leitorPronto) {
        // Flushed because the next call waits for the finger, and buffered text could appear too
        // late.
        saida << "\n>>> Encoste um dedo no leitor para a leitura de teste...\n" << std::flush;
        lista.push_back(c.leituraTeste());
    }
    saida << '\n';
    const int falhas = imprimirDiagnostico(saida, lista);
    // Comes before the failure count is judged, so a station with problems still gets its bundle;
    // an error in writing it is returned in place of the count's.
    if (!pacote.empty()) {
        if (auto r =
                salvarPacote(plataforma::caminhoDeTexto(pacote), {lista, c.estadoDoServico(), c.leitores()});
            !r)
            return r;
        saida << "\nPacote de suporte salvo em " << pacote
              << " (sem imagens, digitais nem token): envie este arquivo ao suporte.\n";
    }
    if (falhas > 0) return nucleo::falha(nucleo::Erro("diagnóstico encontrou problemas"));
    return {};
}

}  // namespace agente
