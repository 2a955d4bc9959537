// Listing the fingerprint readers and taking one raw sample through the biometric framework's table,
// with the errors of its calls and the hints that tell the user what to do about them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/winbio.hpp"

namespace agente {

// Who holds the reader's attention during a capture: the framework hands samples to the process whose
// window is in front, so a service, which has no window, takes the framework's focus first (`servico`),
// as does a console command in a console of its own (see focoDoConsole).
enum class Foco { janela, servico };

// One fingerprint unit as the framework describes it.
struct Leitor {
    std::uint32_t ID = 0;
    std::string Fabricante;
    std::string Modelo;
    std::string Descricao;
    std::string Instancia;          // the Plug-and-Play device instance path
    std::uint32_t Capacidades = 0;  // WINBIO_CAPABILITY_* bits; zero when the driver reports none
    std::string Serie;              // the serial number, empty when the driver gives none
};

// The payload of a failed framework call.
struct ErroWinBio {
    std::string Funcao;
    std::uint32_t Codigo = 0;
};

// "<Funcao> falhou (HRESULT 0x<Codigo>)", plus ": <hint>" when the code has one.
nucleo::Erro erroWinBio(std::string funcao, std::uint32_t codigo);

// No error when the low 32 bits of `retorno`, read as signed, are zero or positive.
nucleo::Status erroHRESULT(std::string_view funcao, std::uint64_t retorno);

// The user's hint for a code, empty when there is none.
std::string dicaHRESULT(std::uint32_t codigo);

// The hint of the first ErroWinBio in the error's chain of causes.
std::string dicaHRESULTDeErro(const nucleo::Erro& erro);

// The fingerprint units in the framework's order; an empty list when there is none.
nucleo::Resultado<std::vector<Leitor>> listarLeitores(
    const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

struct AmostraBruta {
    std::vector<std::uint8_t> BIR;  // our own copy of the record
    std::uint32_t Unidade = 0;      // the unit that was touched
};

// Waits for a finger on any fingerprint unit of the system pool and returns the raw record. Ending `ctx`
// cancels the wait.
nucleo::Resultado<AmostraBruta> capturarBIR(
    const nucleo::Contexto& ctx, Foco foco,
    const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

}  // namespace agente
