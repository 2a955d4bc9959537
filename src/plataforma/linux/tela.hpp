// GTK on the user's display, for the windows the program shows (message box, tray icon).
#pragma once

namespace plataforma {

// Starts GTK once a display is named (X11 or Wayland); false without one or when it cannot be opened.
bool iniciarGtkNaTela();

}  // namespace plataforma
