// A scripted biometric framework for tests: each call is recorded in order, answers come from the
// script, and a capture can wait until it is cancelled. It stands for the table itself and for the readers
// it plays (LeitoresWinBio over it), whichever the code under test asks for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plataforma/winbio/leitores_winbio.hpp"

namespace teste {

struct Roteiro {
    std::int32_t enumerar = 0;
    std::vector<std::vector<std::uint8_t>> unidades;  // 2588-byte schemas; none gives a null array
    std::int32_t abrir = 0;
    std::int32_t foco = 0;
    std::int32_t fechar = 0;
    std::int32_t liberarFoco = 0;
    std::int32_t capturar = 0;
    std::vector<std::uint8_t> amostra;
    std::uint32_t unidadeCapturada = 1;
    std::vector<std::uint32_t> dedosEm;  // the unit each capture in turn reports, before unidadeCapturada
    std::uint32_t motivo = 0;
    bool amostraComFalha = false;      // a failing capture still hands back `amostra`'s buffer
    bool esperarCancelamento = false;  // the capture blocks until Cancel, then answers WINBIO_E_CANCELED
};

class WbfFalso : public plataforma::LeitoresWinBio {
  public:
    explicit WbfFalso(const plataforma::FuncoesWinBio& tabela) : LeitoresWinBio(tabela), tabela_(tabela) {}
    operator const plataforma::FuncoesWinBio&() const { return tabela_; }  // NOLINT: stands for the table
    const plataforma::FuncoesWinBio& tabela() const { return tabela_; }

  private:
    const plataforma::FuncoesWinBio& tabela_;
};

// Resets the script and the call log; returns the table that plays it, as readers too.
const WbfFalso& wbfFalso(Roteiro roteiro);

// The calls so far, e.g. "OpenSession", "CaptureSample", "Free", "CloseSession".
std::vector<std::string> chamadas();

// Waits until CaptureSample has been entered.
void esperarCaptura();

// A unit schema with these texts (UTF-16, zero-terminated unless 256 units long) and capabilities.
std::vector<std::uint8_t> esquemaUnidade(std::uint32_t id, const std::u16string& instancia,
                                         const std::u16string& descricao, const std::u16string& fabricante,
                                         const std::u16string& modelo,
                                         std::uint32_t capacidades = plataforma::wbf::kCapacidadeSensor,
                                         const std::u16string& serie = u"");

}  // namespace teste
