// The readers through the Windows Biometric Framework's table: listing the fingerprint units, taking one
// raw sample and reading its image from the record, with the errors of the framework's calls and the
// hints that tell the user what to do about them. Windows' readers (leitoresDoSistema) are these over the
// table of winbio.dll; the code is portable so that its tests run over a scripted table on every build
// host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"
#include "plataforma/winbio/winbio.hpp"

namespace plataforma {

// One fingerprint unit as the framework describes it.
struct UnidadeWBF {
    std::uint32_t ID = 0;
    std::string Fabricante;
    std::string Modelo;
    std::string Descricao;
    std::string Instancia;          // the Plug-and-Play device instance path
    std::uint32_t Capacidades = 0;  // WINBIO_CAPABILITY_* bits; zero when the driver reports none
    std::string Serie;              // the serial number, empty when the driver gives none
};

// "<funcao> falhou (HRESULT 0x<codigo>)", plus ": <hint>" when the code has one; its FalhaLeitor names
// the call, the code, the hint and what kind of failure the code is.
nucleo::Erro erroWinBio(std::string funcao, std::uint32_t codigo);

// No error when the low 32 bits of `retorno`, read as signed, are zero or positive.
nucleo::Status erroHRESULT(std::string_view funcao, std::uint64_t retorno);

// The user's hint for a code, empty when there is none.
std::string dicaHRESULT(std::uint32_t codigo);

// The fingerprint units in the framework's order; an empty list when there is none.
nucleo::Resultado<std::vector<UnidadeWBF>> listarLeitores(const FuncoesWinBio& wbf);

struct AmostraBruta {
    std::vector<std::uint8_t> BIR;  // our own copy of the record
    std::uint32_t Unidade = 0;      // the unit that was touched
};

// Waits for a finger on any fingerprint unit of the system pool and returns the raw record. Ending `ctx`
// cancels the wait.
nucleo::Resultado<AmostraBruta> capturarBIR(const nucleo::Contexto& ctx, Foco foco, const FuncoesWinBio& wbf);

class LeitoresWinBio : public Leitores {
  public:
    // The table outlives this object.
    explicit LeitoresWinBio(const FuncoesWinBio& wbf) : wbf_(wbf) {}

    nucleo::Resultado<std::vector<Leitor>> listar() const override;
    // The record decoded; one whose image cannot be read fails with a RegistroIlegivel.
    nucleo::Resultado<Amostra> capturar(const nucleo::Contexto& ctx, Foco foco) const override;
    // A raw session opened and closed over every unit, then what each unit's driver reports: a driver
    // that does not capture, or a secure sensor, is named without waiting for a finger.
    nucleo::Resultado<AcessoImagemPura> acessoImagemPura() const override;
    const TextosLeitores& textos() const override;
    // The framework runs the drivers in its own service and lets go of a device that went away.
    void recomecar() const override {}

  private:
    const FuncoesWinBio& wbf_;
};

}  // namespace plataforma
