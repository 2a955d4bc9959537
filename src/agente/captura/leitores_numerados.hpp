// The readers as the user tells them apart: each by an identity that stays when it is unplugged and
// plugged again (maker, model and serial number, or the device path when the driver gives no serial
// number), numbered from 1 in the order of those identities, so that the same readers always get the
// same numbers whatever order the framework lists them in. A station may be tied to one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agente/captura/winbio.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/winbio.hpp"

namespace agente {

// "<Fabricante> <Modelo>, série <Serie>", or "<Fabricante> <Modelo>, <Instancia>" without a serial.
std::string identidadeDoLeitor(const Leitor& leitor);

struct LeitorNumerado {
    int Numero = 0;
    std::string Identidade;
    Leitor Dados;
};

std::vector<LeitorNumerado> numerarLeitores(const std::vector<Leitor>& leitores);

// The unit of the reader whose identity is `identidade` among those connected now. Nothing (any reader)
// when `identidade` is empty, and, with a log line, when that reader is not connected or the readers
// cannot be listed.
std::optional<std::uint32_t> unidadeDoLeitor(
    const std::string& identidade, const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

// capturarBIR from `unidade` only (any reader without it): a finger on another reader is left unused and
// the wait goes on. The system pool takes no list of units, so the choice is made on the samples.
nucleo::Resultado<AmostraBruta> capturarBIRDoLeitor(
    const nucleo::Contexto& ctx, Foco foco, std::optional<std::uint32_t> unidade,
    const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

}  // namespace agente
