// The icon in the desktop's notification area, with its tooltip and pop-up menu: Shell_NotifyIconW on
// Windows; on Linux a StatusNotifierItem where the desktop's panel hosts one, else a GtkStatusIcon for
// an XEmbed system tray. Every operation may be called from any thread once `rodar` runs; the changes
// reach the window loop in the order they were made.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "nucleo/erro.hpp"

namespace plataforma {

class IconeBandeja {
  public:
    using Item = int;

    virtual ~IconeBandeja() = default;

    // Runs the window loop on the calling thread; calls `pronta` on a thread of its own once the icon
    // can be built, and returns when `sair` has been called and `pronta` has returned. Fails when there
    // is no desktop to show the icon on.
    virtual nucleo::Status rodar(std::function<void()> pronta) = 0;
    // The picture, from the bytes of a .ico file; a file that cannot be read leaves the icon as it was.
    virtual void definirIcone(std::string_view arquivoIco) = 0;
    virtual void definirDica(std::string_view texto) = 0;
    // A menu item at the end of the menu; `aoClicar` runs on the window loop.
    virtual Item adicionarItem(std::string_view titulo, bool ativo, std::function<void()> aoClicar) = 0;
    virtual void adicionarSeparador() = 0;
    virtual void mudarTitulo(Item item, std::string_view titulo) = 0;
    // What a left click on the icon does (on the window loop); a right click shows the menu. A
    // StatusNotifier host keeps the left click for the menu: there a middle click does what the menu's
    // first active item does, and `acao` is not called.
    virtual void aoClicarNoIcone(std::function<void()> acao) = 0;
    // Whether the state shown asks the user to act: a StatusNotifier host shows such an icon even where
    // it tucks the others away. The Windows notification area has no such mark.
    virtual void pedirAtencao(bool) {}
    // Once `rodar` has called `pronta`: whether the desktop has a place that shows the icon at all; the
    // error says why not. The Windows notification area is always there.
    virtual nucleo::Status lugarNaTela() const { return {}; }
    // Removes the icon and ends the window loop.
    virtual void sair() = 0;
};

// Fails where the platform cannot show icons at all (on Linux, without its desktop module).
nucleo::Resultado<std::unique_ptr<IconeBandeja>> novoIconeBandeja();

}  // namespace plataforma
