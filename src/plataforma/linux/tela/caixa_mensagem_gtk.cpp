/*
 * Shows a modal message and blocks until the user dismisses it, or returns false without a
 * display.
 */
#include <gtk/gtk.h>

#include "plataforma/linux/tela/tela.hpp"

namespace plataforma {

bool mostrarCaixaGtk(const std::string& titulo, const std::string& texto) {
    if (!iniciarGtkNaTela()) return false;
    GtkWidget* caixa = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                              "%s", texto.c_str());
    gtk_window_set_title(GTK_WINDOW(caixa), titulo.c_str());
    gtk_dialog_run(GTK_DIALOG(caixa));
    gtk_widget_destroy(caixa);
    // Handles the events left by the destruction, so that the window leaves the screen before
    // returning.
    while (gtk_events_pending())
        gtk_main_iteration();
    return true;
}

}  // namespace plataforma
