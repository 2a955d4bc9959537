// The readers as the user tells them apart: each by an identity that stays when it is unplugged and
// plugged again (maker, model and serial number, or the device path when the driver gives no serial
// number), numbered from 1 in the order of those identities, so that the same readers always get the
// same numbers whatever order the system lists them in. A station may be tied to one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

// "<Fabricante> <Modelo>, série <Serie>", or "<Fabricante> <Modelo>, <Instancia>" without a serial.
std::string identidadeDoLeitor(const plataforma::Leitor& leitor);

struct LeitorNumerado {
    int Numero = 0;
    std::string Identidade;
    plataforma::Leitor Dados;
};

std::vector<LeitorNumerado> numerarLeitores(const std::vector<plataforma::Leitor>& leitores);

// The identity of the connected reader with ID `id`; empty when none has it or the readers cannot be
// listed.
std::string identidadeDoID(std::uint32_t id,
                           const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// The ID of the reader whose identity is `identidade` among those connected now. Nothing (any reader)
// when `identidade` is empty, and, with a log line, when that reader is not connected or the readers
// cannot be listed.
std::optional<std::uint32_t> leitorDaIdentidade(
    const std::string& identidade, const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// A capture from reader `leitor` only (any reader without it): a finger on another reader is left unused
// and the wait goes on. The system captures from all readers at once, so the choice is made on the
// samples.
nucleo::Resultado<plataforma::Amostra> capturarDoLeitor(
    const nucleo::Contexto& ctx, plataforma::Foco foco, std::optional<std::uint32_t> leitor,
    const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

}  // namespace agente
