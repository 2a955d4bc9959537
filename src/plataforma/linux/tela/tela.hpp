// GTK on the user's display: the windows of the desktop module (plataforma/linux/modulo_tela.hpp).
#pragma once

#include <memory>
#include <string>

#include "plataforma/icone_bandeja.hpp"

namespace plataforma {

// Starts GTK once a display is named (X11 or Wayland); false without one or when it cannot be opened.
bool iniciarGtkNaTela();

// A GtkMessageDialog with one OK button, until the user closes it; false when GTK cannot start.
bool mostrarCaixaGtk(const std::string& titulo, const std::string& texto);

// The tray icon with its menu: a StatusNotifierItem or a GtkStatusIcon, whichever the session shows.
std::unique_ptr<IconeBandeja> novoIconeGtk();

}  // namespace plataforma
