#include "agente/config/registro.hpp"

#include <fstream>
#include <iterator>
#include <memory>

#include "agente/config/configuracao.hpp"
#include "nucleo/log.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/servico_sistema.hpp"

namespace agente {

std::filesystem::path caminhoLog() {
    return pastaDados() / "conector.log";
}

std::optional<std::string> finalDoLog(std::uintmax_t limite) {
    std::ifstream arquivo(caminhoLog(), std::ios::binary | std::ios::ate);
    if (!arquivo) return std::nullopt;
    const std::streamoff tamanho = arquivo.tellg();
    const std::streamoff inicio =
        tamanho > static_cast<std::streamoff>(limite) ? tamanho - static_cast<std::streamoff>(limite) : 0;
    // One byte more, to see whether the cut falls just after a line break.
    arquivo.seekg(inicio > 0 ? inicio - 1 : 0);
    std::string fim((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    // A line cut by the limit would start in the middle of a date or of a UTF-8 character.
    if (inicio > 0) {
        const auto quebra = fim.find('\n');
        fim.erase(0, quebra == std::string::npos ? fim.size() : quebra + 1);
    }
    return fim;
}

namespace {

// "conector.log" becomes "conector.log.1", replacing the generation before.
bool moverParaGeracaoAnterior() {
    std::filesystem::path anterior = caminhoLog();
    anterior += ".1";
    return plataforma::renomearSubstituindo(caminhoLog(), anterior).has_value();
}

// The log file while the service runs: moved aside again once it grows past `limiteLogEmUso`, so that
// a service that runs for months, or that clients make write many lines, keeps its log bounded.
class LogEmArquivo {
  public:
    LogEmArquivo(std::unique_ptr<plataforma::ArquivoAnexavel> arquivo, std::uintmax_t tamanho)
        : arquivo_(std::move(arquivo)), tamanho_(tamanho) {}

    // Called under the process log's lock.
    void acrescentar(std::string_view linha) {
        arquivo_->acrescentar(linha);
        tamanho_ += linha.size();
        if (tamanho_ > limiteLogEmUso) girar();
    }

  private:
    // The open file is renamed and a new one opened; when either fails the lines go on to the file
    // that is open, and the next try comes after as many bytes again.
    void girar() {
        tamanho_ = 0;
        if (!moverParaGeracaoAnterior()) return;
        if (auto novo = plataforma::abrirParaAcrescentar(caminhoLog())) arquivo_ = std::move(*novo);
    }

    std::unique_ptr<plataforma::ArquivoAnexavel> arquivo_;
    std::uintmax_t tamanho_;
};

}  // namespace

void prepararLog() {
    const std::filesystem::path pasta = pastaDados();
    (void)plataforma::criarPastas(pasta, 0755);
    if (auto r = plataforma::aplicarACL(pasta, plataforma::Protecao::pastaDados); !r) {
        nucleo::logar("proteger %s: %v", plataforma::textoCaminho(pasta), r.error());
    }
    const std::filesystem::path log = caminhoLog();
    if (const auto tamanho = plataforma::tamanhoArquivo(log); tamanho && *tamanho > limiteRotacaoLog)
        (void)moverParaGeracaoAnterior();
    auto arquivo = plataforma::abrirParaAcrescentar(log);
    if (!arquivo) return;
    // The file stays open, shared by every line of the process, until the process ends or it is moved
    // aside. Under systemd each line also goes to the journal, where `journalctl -u` finds it.
    auto destino =
        std::make_shared<LogEmArquivo>(std::move(*arquivo), plataforma::tamanhoArquivo(log).value_or(0));
    const bool noDiario = plataforma::erroPadraoNoDiario();
    nucleo::definirDestinoLog([destino, noDiario](std::string_view linha) {
        destino->acrescentar(linha);
        if (noDiario) nucleo::escreverNoErroPadrao(linha);
    });
}

}  // namespace agente
