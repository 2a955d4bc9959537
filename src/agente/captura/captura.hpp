// The capture service: one process-wide lock guards the reader for a whole capture, from opening the
// session to the end of the PNG encoding, so that a test read never disturbs the server's capture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "agente/captura/winbio.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/winbio.hpp"

namespace agente {

struct PNGCapturado {
    std::vector<std::uint8_t> PNG;  // 8-bit grey, no ancillary chunks
    double DPI = 0;                 // as the record gives it, not rounded
};

// What the agent calls for every capture request of the server. The context ends when the agent stops,
// not when the session that asked for the capture does.
using Capturador = std::function<nucleo::Resultado<PNGCapturado>(const nucleo::Contexto&)>;

// "o leitor está atendendo um pedido do Tavrino agora; tente o teste em instantes": a test read
// while another capture holds the reader.
const nucleo::Erro& errLeitorOcupado();

// Waits for the lock as long as needed, then captures with a context that never ends.
nucleo::Resultado<PNGCapturado> capturarPNG(
    Foco foco, const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

// capturarPNG under `ctx` from the reader of identity `leitor` (see leitores_numerados.hpp) when it is
// connected, from any reader when it is not (with a log line) or when `leitor` is empty.
nucleo::Resultado<PNGCapturado> capturarPNGDoLeitor(
    const nucleo::Contexto& ctx, Foco foco, const std::string& leitor,
    const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

// The busy error at once when the lock is held; otherwise captures under `ctx`.
nucleo::Resultado<PNGCapturado> capturarParaTeste(
    const nucleo::Contexto& ctx, Foco foco,
    const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

// Capture, decoding and encoding. The caller holds the lock.
nucleo::Resultado<PNGCapturado> capturarPNGCtx(
    const nucleo::Contexto& ctx, Foco foco,
    const plataforma::FuncoesWinBio& wbf = plataforma::funcoesWinBio());

}  // namespace agente
