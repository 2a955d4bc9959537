// Linux: the tray icon is GTK's, built by the desktop module, opened here on first use.
#include "plataforma/icone_bandeja.hpp"

#include "nucleo/formatacao.hpp"
#include "plataforma/linux/modulo_tela.hpp"

namespace plataforma {

nucleo::Resultado<std::unique_ptr<IconeBandeja>> novoIconeBandeja() {
    auto modulo = moduloTela();
    if (!modulo) return nucleo::falha(nucleo::erroF("não foi possível mostrar o ícone: %w", modulo.error()));
    return (*modulo)->novoIconeBandeja();
}

}  // namespace plataforma
