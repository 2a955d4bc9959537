/*
 * Gathers the station's state into text entries, masks the secrets in them and packs them into a
 * zip held in memory, which is written separately. postoNoDisco supplies both the masked station
 * file and the list of secrets, so montarPacoteSuporte calls it first and runs the masking over
 * the finished entries last. A station file or log that cannot be read does not stop the bundle:
 * its situation is told in versoes.txt instead. The destination is judged before the work and
 * again at the write, with the same refusal text.
 */
#include "agente/diagnostico/pacote_suporte.hpp"

#include <sstream>

#include "agente/captura/comandos_captura.hpp"
#include "agente/config/arquivo_posto.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/config/registro.hpp"
#include "agente/diagnostico/segredos_pacote.hpp"
#include "agente/produto.hpp"
#include "nucleo/base64.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/zip.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/versoes_sistema.hpp"

namespace agente {
namespace {

// The three line breaks are the two of the command's header plus the one it prints just before the
// report; the prompt for the test reading is not reproduced.
std::string relatorio(const std::vector<Verificacao>& verificacoes) {
    std::ostringstream s;
    // As the console shows it.
    s << "Diagnóstico do ConnectorTavrino (" << versao << ")\n\n\n";
    imprimirDiagnostico(s, verificacoes);
    return s.str();
}

// The station file as it is on disk, and the station's token and proxy credentials in every form they
// may take.
struct PostoNoDisco {
    std::optional<std::string> mascarado;  // nothing when absent or unreadable
    std::string situacao;                  // for versoes.txt
    std::vector<std::string> segredos;
};

PostoNoDisco postoNoDisco() {
    const auto caminho = caminhoConfigPosto();
    const std::string nome = plataforma::textoCaminho(caminho);
    PostoNoDisco p;
    // Collected before the file is touched: a token given by the environment must be masked even
    // where no station file exists.
    if (const auto ambiente = plataforma::variavelAmbiente("BIOMETRIA_POSTO_TOKEN"))
        p.segredos.push_back(*ambiente);
    if (const auto config = lerConfigPosto(caminho)) {
        p.segredos.push_back(config->token);
        // The proxy's "usuario:senha", as it stands in its address.
        const auto esquema = config->proxy.find("://");
        const auto arroba = config->proxy.rfind('@');
        if (esquema != std::string::npos && arroba != std::string::npos && arroba > esquema + 3)
            p.segredos.push_back(config->proxy.substr(esquema + 3, arroba - esquema - 3));
    }
    // Read again as raw text, since the bundle carries the file as written and not the parsed
    // settings. The early return below keeps the secrets already collected.
    const auto bruto = plataforma::lerArquivo(caminho);
    if (!bruto) {
        p.situacao = bruto.error().procurar<plataforma::ArquivoInexistente>()
                         ? nome + " (não existe: o posto ainda não foi configurado)"
                         : nome + " (não incluído: " + bruto.error().mensagem() + ")";
        return p;
    }
    // The sealed values are held as bytes here, but text would show them in base64, so that is the
    // form to search for.
    if (const auto documento = lerArquivoPosto(*bruto)) {
        for (const auto* selado : {&documento->tokenCifrado, &documento->credenciaisProxyCifradas})
            if (!selado->empty()) p.segredos.push_back(nucleo::codificarBase64(*selado));
    }
    // When masking fails the file is left out altogether; its raw text is never used as a
    // fallback.
    p.mascarado = arquivoPostoMascarado(*bruto);
    p.situacao = p.mascarado ? nome + " (incluído com o token trocado por ***)"
                             : nome + " (não incluído: não é um JSON válido)";
    return p;
}

// Returns the text and reports through `situacao` how it went; an unreadable log gives an empty
// string, not an error.
std::string logNoPacote(std::string& situacao) {
    const std::string nome = plataforma::textoCaminho(caminhoLog());
    const auto fim = finalDoLog(limiteLogNoPacote);
    if (!fim) {
        situacao = nome + " (não existe ou não pôde ser lido)";
        return {};
    }
    situacao = nucleo::formatar("%s (os últimos %d bytes)", nome, static_cast<std::int64_t>(fim->size()));
    return *fim;
}

}  // namespace

std::string listagemDeLeitores(const plataforma::Leitores& leitores) {
    std::ostringstream s;
    // An error is written after whatever was already printed, so the bundle keeps the partial
    // listing and the reason it stopped.
    if (auto r = comandoLeitores(s, leitores); !r) s << "ERRO: " << r.error().mensagem() << '\n';
    return s.str();
}

nucleo::Resultado<std::string> montarPacoteSuporte(const InsumosPacote& insumos, nucleo::Instante agora) {
    const PostoNoDisco posto = postoNoDisco();
    std::string situacaoLog;
    const std::string fimDoLog = logNoPacote(situacaoLog);
    const std::string versoes = "Vestrio: " + std::string(versao) +
                                "\nSistema: " + plataforma::versaoDoSistema() +
                                "\nBiometria: " + plataforma::versaoDaBiometria() +
                                "\nPacote feito em: " + nucleo::textoRFC3339(agora) +
                                "\nArquivo do posto: " + posto.situacao + "\nRegistro: " + situacaoLog + "\n";

    std::vector<nucleo::ArquivoNoZip> arquivos{
        {"diagnostico.txt", relatorio(insumos.verificacoes)},
        {"diagnostico.json", jsonVerificacoes(insumos.verificacoes) + "\n"},
        {"estado.json", jsonEstado(insumos.estado) + "\n"},
        {"leitores.txt", insumos.leitores},
        {"versoes.txt", versoes},
    };
    if (posto.mascarado) arquivos.push_back({"posto.json", *posto.mascarado + "\n"});
    // Added even when empty; versoes.txt then tells an unreadable log from one with 0 bytes.
    arquivos.push_back({"conector.log", fimDoLog});
    // Runs over every entry, including the report and the readers' listing, since error messages
    // and log lines can quote a secret. A new entry must be added before this loop.
    for (auto& a : arquivos)
        a.conteudo = semSegredos(std::move(a.conteudo), posto.segredos);
    return nucleo::montarZip(arquivos, nucleo::horaLocal(agora));
}

namespace {

nucleo::Erro destinoRecusado(const std::filesystem::path& destino) {
    return nucleo::erroF(
        "%s não é um arquivo comum (é um dispositivo, um pipe, um soquete ou um link) e não recebe o "
        "pacote de suporte: indique um arquivo novo ou um arquivo comum, como suporte.zip na sua pasta "
        "pessoal, e rode de novo",
        plataforma::textoCaminho(destino));
}

}  // namespace

// A name with nothing there gives no occupant and is accepted. This only looks; the destination
// can still change while the checks run, so the write has its own refusal.
nucleo::Status conferirDestinoDoPacote(const std::filesystem::path& destino) {
    const auto ocupante = plataforma::ocupanteDe(destino);
    if (ocupante && (*ocupante == plataforma::Ocupante::link || *ocupante == plataforma::Ocupante::outro))
        return nucleo::falha(destinoRecusado(destino));
    return {};
}

nucleo::Status gravarPacoteSuporte(const std::filesystem::path& destino, std::string_view zip) {
    auto r = plataforma::gravarArquivoProtegido(destino, zip, plataforma::Protecao::arquivoPessoal);
    // Tested before the general failure: advice to choose another folder would not help when the
    // name itself is a device or a pipe.
    if (!r && r.error().procurar<plataforma::NaoEArquivoComum>() != nullptr)
        return nucleo::falha(destinoRecusado(destino));
    if (!r)
        return nucleo::falha(nucleo::erroF(
            "não foi possível gravar o pacote de suporte em %s: %w — escolha uma pasta em que você possa "
            "gravar (a sua pasta pessoal, por exemplo) e rode de novo",
            plataforma::textoCaminho(destino), r.error()));
    return {};
}

}  // namespace agente
