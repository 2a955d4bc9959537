// The eight functions of the Windows Biometric Framework that the agent calls, as one table with their
// Win32 signatures: HRESULT results (negative means failure), unit schemas of 2588 bytes, samples as
// WINBIO_BIR records freed by Free. Windows resolves them from the system's winbio.dll; elsewhere only
// tests fill the table, with scripted functions. CHAMADA_WINBIO is the framework's calling convention
// (WINAPI, __stdcall), set by the platform's build: it decides how arguments are passed on a 32-bit build
// and is empty where the table is a test's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plataforma {

struct FuncoesWinBio {
    std::int32_t(CHAMADA_WINBIO* EnumBiometricUnits)(std::uint32_t fator, void** unidades,
                                                     std::size_t* quantidade);
    std::int32_t(CHAMADA_WINBIO* Free)(void* memoria);
    std::int32_t(CHAMADA_WINBIO* OpenSession)(std::uint32_t fator, std::uint32_t pool, std::uint32_t flags,
                                              std::uint32_t* unidades, std::size_t quantidadeUnidades,
                                              const void* banco, std::uint32_t* sessao);
    std::int32_t(CHAMADA_WINBIO* CloseSession)(std::uint32_t sessao);
    std::int32_t(CHAMADA_WINBIO* AcquireFocus)();
    std::int32_t(CHAMADA_WINBIO* ReleaseFocus)();
    std::int32_t(CHAMADA_WINBIO* CaptureSample)(std::uint32_t sessao, std::uint8_t proposito,
                                                std::uint8_t flags, std::uint32_t* unidade, void** amostra,
                                                std::size_t* tamanho, std::uint32_t* motivoRejeicao);
    std::int32_t(CHAMADA_WINBIO* Cancel)(std::uint32_t sessao);
};

// Windows: the table of winbio.dll, ready on first use. Every entry is callable: where the library or
// one of its functions is missing, the entry answers with a failure code instead.
const FuncoesWinBio& funcoesWinBio();

// Values of the framework that the agent passes or interprets.
namespace wbf {
inline constexpr std::uint32_t kTipoDigital = 8;             // WINBIO_TYPE_FINGERPRINT
inline constexpr std::uint32_t kPoolSistema = 1;             // WINBIO_POOL_SYSTEM
inline constexpr std::uint32_t kSessaoBruta = 1;             // WINBIO_FLAG_RAW
inline constexpr std::uintptr_t kBancoPadrao = 1;            // WINBIO_DB_DEFAULT, a pointer value
inline constexpr std::uint8_t kSemProposito = 0;             // WINBIO_NO_PURPOSE_AVAILABLE
inline constexpr std::uint8_t kDadosBrutos = 0x20;           // WINBIO_DATA_FLAG_RAW
inline constexpr std::size_t kTamanhoUnidade = 2588;         // one WINBIO_UNIT_SCHEMA
inline constexpr std::size_t kCaracteresTextoUnidade = 256;  // each UTF-16 text of a unit schema

// Capabilities of a unit schema (WINBIO_CAPABILITY_*).
inline constexpr std::uint32_t kCapacidadeSensor = 0x1;          // the unit captures samples
inline constexpr std::uint32_t kCapacidadeSensorSeguro = 0x100;  // a secure sensor

inline constexpr std::uint32_t kAcessoNegado = 0x80070005;       // E_ACCESSDENIED
inline constexpr std::uint32_t kServicoParado = 0x80070426;      // ERROR_SERVICE_NOT_ACTIVE
inline constexpr std::uint32_t kBibliotecaAusente = 0x8007007E;  // ERROR_MOD_NOT_FOUND
inline constexpr std::uint32_t kFuncaoAusente = 0x8007007F;      // ERROR_PROC_NOT_FOUND
inline constexpr std::uint32_t kFalhaGeral = 0x80004005;         // E_FAIL
inline constexpr std::uint32_t kCancelada = 0x80098004;          // WINBIO_E_CANCELED
inline constexpr std::uint32_t kCapturaAbortada = 0x80098006;    // WINBIO_E_CAPTURE_ABORTED
inline constexpr std::uint32_t kCapturaRuim = 0x80098008;        // WINBIO_E_BAD_CAPTURE
inline constexpr std::uint32_t kTipoNaoSuportado = 0x8009800D;   // WINBIO_E_UNSUPPORTED_DATA_TYPE
inline constexpr std::uint32_t kOcupado = 0x80098010;            // WINBIO_E_DEVICE_BUSY
inline constexpr std::uint32_t kNaoImplementado = 0x80004001;    // E_NOTIMPL
inline constexpr std::uint32_t kOperacaoInvalida = 0x8009802C;   // WINBIO_E_INVALID_OPERATION

// Reject details of a bad capture (WINBIO_FP_*).
inline constexpr std::uint32_t kRejeicaoDesalinhado = 8;  // WINBIO_FP_TOO_SKEWED
inline constexpr std::uint32_t kRejeicaoQualidade = 7;    // WINBIO_FP_POOR_QUALITY
inline constexpr std::uint32_t kRejeicaoCurto = 9;        // WINBIO_FP_TOO_SHORT
}  // namespace wbf

}  // namespace plataforma
