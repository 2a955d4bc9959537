// The conversation between the station and its readers' process (libfprint's drivers run in a child
// process of their own, so that a driver that aborts or hangs costs one call, not the station): frames
// of a length, a type and a body, each body a few little-endian numbers and length-prefixed strings.
// Everything read is checked against the limits below before it is believed: the other side may be a
// driver gone wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"

namespace plataforma::filho {

// Raised whenever a frame or a body changes shape, so that an executable and a module of different
// builds refuse each other at the first frame instead of misreading.
inline constexpr std::uint32_t kVersaoProtocolo = 1;

// The largest body: an image of 2048 × 2048 grey pixels and its record, with room to spare.
inline constexpr std::size_t kMaiorCorpo = 8u << 20;
inline constexpr std::size_t kMaiorTexto = 64u << 10;
inline constexpr std::size_t kMaisLeitores = 256;
inline constexpr int kMaiorLado = 4096;

enum class TipoQuadro : std::uint8_t {
    // From the readers' process.
    pronto = 1,  // the process is up; body: its protocol version
    lista,       // body: the readers
    acesso,      // body: AcessoImagemPura
    amostra,     // body: Amostra
    falha,       // body: the error's message and its FalhaLeitor, if any
    // From the station.
    listar = 16,
    acessoImagemPura,
    capturar,  // body: the focus
    cancelar,  // ends the capture under way, which then answers `falha`
};

struct Quadro {
    TipoQuadro tipo{};
    std::vector<std::uint8_t> corpo;
};

// The frame as it goes on the wire: the body's length plus one (u32), the type (u8), the body.
std::vector<std::uint8_t> serializar(const Quadro& quadro);

// Gathers the bytes as they arrive and hands out whole frames.
class Remontador {
  public:
    void acrescentar(std::span<const std::uint8_t> bytes);
    // The next whole frame; nothing while it is incomplete; an error for a frame too long or of a
    // type that does not exist, after which the stream cannot be trusted.
    nucleo::Resultado<std::optional<Quadro>> proximo();

  private:
    std::vector<std::uint8_t> pendente_;
};

std::vector<std::uint8_t> corpoVersao(std::uint32_t versao);
nucleo::Resultado<std::uint32_t> lerVersao(std::span<const std::uint8_t> corpo);

std::vector<std::uint8_t> corpoFoco(Foco foco);
nucleo::Resultado<Foco> lerFoco(std::span<const std::uint8_t> corpo);

std::vector<std::uint8_t> corpoLista(const std::vector<Leitor>& leitores);
nucleo::Resultado<std::vector<Leitor>> lerLista(std::span<const std::uint8_t> corpo);

std::vector<std::uint8_t> corpoAcesso(const AcessoImagemPura& acesso);
nucleo::Resultado<AcessoImagemPura> lerAcesso(std::span<const std::uint8_t> corpo);

std::vector<std::uint8_t> corpoAmostra(const Amostra& amostra);
nucleo::Resultado<Amostra> lerAmostra(std::span<const std::uint8_t> corpo);

// A failure keeps its whole sentence and the first FalhaLeitor of its chain.
std::vector<std::uint8_t> corpoFalha(const nucleo::Erro& erro);
nucleo::Resultado<nucleo::Erro> lerFalha(std::span<const std::uint8_t> corpo);

}  // namespace plataforma::filho
