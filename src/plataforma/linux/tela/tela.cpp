/*
 * The display test comes first; when it fails, GTK is not started.
 */
#include <gtk/gtk.h>

#include "plataforma/linux/modulo_tela.hpp"
#include "plataforma/linux/tela/tela.hpp"

namespace plataforma {

bool iniciarGtkNaTela() {
    return telaNomeada() && gtk_init_check(nullptr, nullptr);
}

}  // namespace plataforma
