// The support bundle: one zip with what a support person needs to see why this station fails (the
// diagnostic report, the service's state, the readers, the versions, the station file and the end of the
// log) and nothing that shows a finger or lets anyone act as the station: no images, no templates, no
// token.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/erro.hpp"
#include "nucleo/tempo.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

// How much of the log's end the bundle carries.
inline constexpr std::uintmax_t limiteLogNoPacote = 2 * 1024 * 1024;

struct InsumosPacote {
    std::vector<Verificacao> verificacoes;  // the diagnostic run of whoever makes the bundle
    Estado estado;                          // the service's state, as its local API gives it
    std::string leitores;                   // what `leitores` prints, or its error
};

// What the `leitores` command prints, or the line "ERRO: " and its error.
std::string listagemDeLeitores(const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// The zip's bytes: "diagnostico.txt" (the console report), "diagnostico.json", "estado.json",
// "leitores.txt", "versoes.txt" (program, system, biometric stack, and which files went in),
// "posto.json" (with every secret as "***"; absent when there is no readable station file) and
// "conector.log" (its last `limiteLogNoPacote` bytes). The station's token, clear or sealed, is replaced
// by "***" wherever it would appear.
nucleo::Resultado<std::string> montarPacoteSuporte(const InsumosPacote& insumos, nucleo::Instante agora);

// Whether the bundle may go to `destino`: a new name or a regular file, which the bundle replaces. Anything
// else there (a device, a pipe, a socket, a link) is refused with what to give instead, before the report
// runs; a folder, or a folder on the way that is missing, is left to the write, which says what to do.
nucleo::Status conferirDestinoDoPacote(const std::filesystem::path& destino);

// Writes the bundle as one step, readable by its writer only: a destination that cannot be written
// leaves no file behind and fails with what to do; one that became a device or a pipe meanwhile is
// refused as conferirDestinoDoPacote refuses it, and left as it is.
nucleo::Status gravarPacoteSuporte(const std::filesystem::path& destino, std::string_view zip);

}  // namespace agente
