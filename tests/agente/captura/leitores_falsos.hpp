// Scripted readers in the station's own words, for the code above the reader seam: the readers listed,
// the answers of successive captures, what the raw-image access says and the system's sentences.
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "plataforma/leitores.hpp"

namespace teste {

struct RoteiroLeitores {
    nucleo::Resultado<std::vector<plataforma::Leitor>> leitores = std::vector<plataforma::Leitor>{};
    // One answer per capture in turn; the last one answers every capture after it. None: each capture
    // waits until its context ends and then fails as cancelled.
    std::vector<nucleo::Resultado<plataforma::Amostra>> capturas = {};
    nucleo::Resultado<plataforma::AcessoImagemPura> acesso = plataforma::AcessoImagemPura{};
    plataforma::TextosLeitores textos{"Leitor visto pelo sistema de teste", "o sistema não vê leitor",
                                      "plugue um leitor", "nenhum leitor no sistema de teste"};
};

class LeitoresFalsos : public plataforma::Leitores {
  public:
    explicit LeitoresFalsos(RoteiroLeitores roteiro) : r_(std::move(roteiro)) {}

    nucleo::Resultado<std::vector<plataforma::Leitor>> listar() const override { return r_.leitores; }
    nucleo::Resultado<plataforma::Amostra> capturar(const nucleo::Contexto& ctx,
                                                    plataforma::Foco) const override;
    nucleo::Resultado<plataforma::AcessoImagemPura> acessoImagemPura() const override { return r_.acesso; }
    const plataforma::TextosLeitores& textos() const override { return r_.textos; }
    void recomecar() const override { ++recomecos_; }

    int capturasFeitas() const { return capturas_; }
    int recomecos() const { return recomecos_; }

  private:
    RoteiroLeitores r_;
    mutable std::atomic<int> capturas_{0};
    mutable std::atomic<int> recomecos_{0};
};

// A failure of the readers of kind `tipo`, whose message ends with its hint.
nucleo::Erro falhaDoLeitor(plataforma::TipoFalha tipo, const std::string& mensagem, const std::string& dica);

}  // namespace teste
