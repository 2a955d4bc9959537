/*
 * Starts GTK only when the environment names a display, answering false instead of exiting on
 * failure.
 */
#include "plataforma/linux/tela.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace plataforma {

bool iniciarGtkNaTela() {
    const bool temTela = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    return temTela && gtk_init_check(nullptr, nullptr);
}

}  // namespace plataforma
