// The station's status panel: the one record of what the link to the server is doing, written by the
// agent, pairing and the run loop and read by the local API, the tray and the diagnostics.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/erro.hpp"
#include "nucleo/tempo.hpp"

namespace agente {

// What the station is doing. Each situation is written as its own word in /estado's "situacao"
// ("online", "aguardando_vinculo", ...). `servicoParado` is the local API's client's own, for a service
// that does not answer; `desconhecida` is a word this version does not know (from a service of another
// version).
enum class SituacaoPosto {
    desconhecida,
    iniciando,
    semConfiguracao,
    aguardandoVinculo,
    conectando,
    online,
    erro,
    servicoParado,
};

// The status record; field order is the JSON order. An absent instant is the zero date-time.
struct Estado {
    SituacaoPosto Situacao = SituacaoPosto::desconhecida;
    // The word of a `desconhecida` situation as it was read (empty when absent), written back as it is.
    std::string SituacaoDesconhecida{};
    std::string Detalhe{};
    std::string Codigo{};
    std::string Servidor{};
    std::optional<nucleo::Instante> Desde{};
    std::int64_t Leituras = 0;
    std::optional<nucleo::Instante> UltimaLeitura{};
    std::string UltimoErroLeitura{};
    std::string Versao{};
    // Later additions, written after "versao" so that the older members keep their places.
    std::string Leitor{};                     // the reader tied to the station, or the last capture's
    std::optional<std::int64_t> Qualidade{};  // grade 0 to 100 of the last capture, once graded
    std::optional<std::int64_t> Minucias{};   // minutiae of the last capture, with its grade
    std::string Classificacao{};              // the grade's word: "boa", "regular" or "ruim"
};

// The word of the state's situation in /estado, and the situation its word names: a word this version
// does not know is kept as it was read, so that it is written back unchanged.
std::string_view palavraDaSituacao(const Estado& e);
void lerSituacao(Estado& e, std::string_view palavra);

// {"situacao":...,"versao":...}: "detalhe", "codigo", "servidor", "leitor", "qualidade", "minucias",
// "classificacao" and "ultimo_erro_leitura" only when set.
std::string jsonEstado(const Estado& e);

class Painel {
  public:
    using Relogio = std::function<nucleo::Instante()>;

    // A new panel: "iniciando" since now, with the program's version.
    explicit Painel(Relogio relogio = [] { return std::chrono::system_clock::now(); });

    void SemConfiguracao();
    void AguardandoVinculo(std::string_view codigo);
    // Online with this server; its address is kept without user and password.
    void Conectado(std::string_view servidor);
    void Reconectando(std::string_view detalhe);
    void Parado(const nucleo::Erro& erro);
    // A capture reply was written to the server.
    void LeituraFeita();
    void LeituraFalhou(const nucleo::Erro& erro);
    // The grade of the last capture, measured after its reply, with its word.
    void QualidadeMedida(int nota, int minucias, std::string_view classificacao);
    // The server the station is set to use, shown before any connection too (without user and password).
    void UsandoServidor(std::string_view servidor);
    // The reader the station captures from: the one it is tied to, or the one that took the last capture.
    void UsandoLeitor(std::string_view leitor);

    Estado Atual() const;

  private:
    // A new situation and detail; the pairing code goes away, and "since" moves only when the situation
    // itself changes.
    void mudar(SituacaoPosto situacao, std::string_view detalhe);

    Relogio agora_;
    mutable std::mutex mu_;
    Estado e_;
};

}  // namespace agente
