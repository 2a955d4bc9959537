// An agent running on its own thread for a test, with its own panel; cancelled and awaited at the end.
#pragma once

#include <future>
#include <optional>

#include "agente/posto/agente.hpp"

namespace teste {

class AgenteRodando {
  public:
    AgenteRodando(agente::IdentidadePosto posto, agente::Capturador c, agente::EsperasAgente esperas,
                  rede::OpcoesConexao conexao = {},
                  std::shared_ptr<agente::QualidadeCapturas> qualidade = nullptr,
                  std::optional<int> qualidadeMinima = std::nullopt)
        : painel_(std::make_shared<agente::Painel>()),
          agente_(std::move(posto),
                  {.capturar = std::move(c),
                   .painel = painel_,
                   .qualidade = std::move(qualidade),
                   .qualidadeMinima = qualidadeMinima},
                  std::move(conexao), esperas),
          par_(nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo())),
          resultado_(std::async(std::launch::async, [this] { return agente_.rodar(par_.first); })) {}
    ~AgenteRodando() { (void)parar(); }

    // Cancels the agent's context and returns what `rodar` returned.
    nucleo::Status parar() {
        par_.second();
        return resultado_.valid() ? resultado_.get() : nucleo::Status{};
    }
    // What `rodar` returned, when it ended by itself within the limit.
    std::optional<nucleo::Status> resultado(std::chrono::milliseconds limite) {
        if (resultado_.wait_for(limite) != std::future_status::ready) return std::nullopt;
        return resultado_.get();
    }
    agente::Painel& painel() { return *painel_; }
    // What the station's run does when the computer wakes up.
    void acordou() { agente_.acordou(); }

  private:
    std::shared_ptr<agente::Painel> painel_;
    agente::Agente agente_;
    std::pair<nucleo::Contexto, nucleo::Cancelador> par_;
    std::future<nucleo::Status> resultado_;
};

}  // namespace teste
