// The reader that the real executable finds in a test: libfprint's virtual imaging device on Linux, a
// test winbio.dll of ours in the system directory on Windows. Set up before the executable starts (the
// executable inherits the environment that points it at this reader).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "executar_programa.hpp"
#include "plataforma/png.hpp"

namespace teste {

class LeitorDeTeste {
  public:
    LeitorDeTeste();
    ~LeitorDeTeste();

    // Hands the image to the capture that the executable is waiting on (`esperando` stays true while it
    // runs), as unit `unidade`. False when the capture did not end in time.
    bool entregar(const plataforma::ImagemCinza& imagem, std::uint32_t unidade,
                  const std::function<bool()>& esperando);

    // Makes the capture under way fail as a bad capture with reject detail 7 (poor quality).
    bool falharCapturaRuim(const std::function<bool()>& esperando);

    // What the executable prints for that bad capture on this platform.
    std::string erroCapturaRuim() const;

    // The unit number a capture of `entregar(..., unidade, ...)` reports on this platform.
    std::uint32_t unidadeRelatada(std::uint32_t unidade) const;

    // What `leitores` prints for this platform's test reader.
    std::string listagemEsperada() const;

    // A folder of its own for the test's files, removed at the end.
    const std::filesystem::path& pasta() const;

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Runs the real executable with `args` and waits for it.
Execucao executarVestrio(const std::vector<std::string>& args, const std::filesystem::path& pasta);

}  // namespace teste
