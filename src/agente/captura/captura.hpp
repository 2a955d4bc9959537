// The capture service: one process-wide lock guards the reader for a whole capture, from opening the
// readers to the end of the PNG encoding, so that a test read never disturbs the server's capture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"

namespace agente {

// The agent names the focus as the readers do.
using plataforma::Foco;

struct PNGCapturado {
    std::vector<std::uint8_t> PNG;  // 8-bit grey, no ancillary chunks
    double DPI = 0;                 // as the reader gives it, not rounded
    std::uint32_t Leitor = 0;       // the system's ID of the reader touched
};

// What the agent calls for every capture request of the server. The context ends when the agent stops,
// not when the session that asked for the capture does.
using Capturador = std::function<nucleo::Resultado<PNGCapturado>(const nucleo::Contexto&)>;

// "o leitor está atendendo um pedido do Tavrino agora; tente o teste em instantes": a test read
// while another capture holds the reader.
const nucleo::Erro& errLeitorOcupado();

// Waits for the lock as long as needed, then captures with a context that never ends.
nucleo::Resultado<PNGCapturado> capturarPNG(
    Foco foco, const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// capturarPNG under `ctx` from the reader of identity `leitor` (see leitores_numerados.hpp) when it is
// connected, from any reader when it is not (with a log line) or when `leitor` is empty.
nucleo::Resultado<PNGCapturado> capturarPNGDoLeitor(
    const nucleo::Contexto& ctx, Foco foco, const std::string& leitor,
    const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// The busy error at once when the lock is held; otherwise captures under `ctx`.
nucleo::Resultado<PNGCapturado> capturarParaTeste(
    const nucleo::Contexto& ctx, Foco foco,
    const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

// Capture and encoding. The caller holds the lock.
nucleo::Resultado<PNGCapturado> capturarPNGCtx(
    const nucleo::Contexto& ctx, Foco foco,
    const plataforma::Leitores& leitores = plataforma::leitoresDoSistema());

}  // namespace agente
