// Where the tray icon of the desktop module shows its picture, tooltip and menu: a StatusNotifierItem
// (libayatana-appindicator), which the panels of current desktops host over D-Bus, or a GtkStatusIcon,
// which an XEmbed system tray embeds. Used only on GTK's thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace plataforma {

class ExibidorBandeja {
  public:
    virtual ~ExibidorBandeja() = default;

    virtual void mostrarFigura(GdkPixbuf* figura) = 0;
    virtual void mostrarDica(const std::string& texto) = 0;
    virtual void pedirAtencao(bool atencao) = 0;
    // The menu's first active item, which a click on the icon may stand for.
    virtual void primeiroItemAtivo(GtkWidget* item) = 0;
    virtual void esconder() = 0;
};

// A StatusNotifierItem with `menu` (a GtkMenu) as its menu. The host shows the menu on a left click; a
// middle click activates the menu's first active item.
std::unique_ptr<ExibidorBandeja> novoIndicador(GtkWidget* menu);

// A GtkStatusIcon: a left click calls `aoClicar`, a right click pops `menu` up.
std::unique_ptr<ExibidorBandeja> novoStatusIcon(GtkWidget* menu, std::function<void()> aoClicar);

// A StatusNotifier watcher answers on the session bus and has a host registered (a panel that shows
// the items).
bool haAnfitriaoStatusNotifier();

// An XEmbed system tray manages this X screen (never under Wayland, which has none).
bool haBandejaXEmbed();

// Calls `aoChegar` on GTK's thread, once, when a StatusNotifier host comes to the session bus (its
// watcher appears with a host, or a host registers with the watcher); until destroyed.
class EsperaPorAnfitriao {
  public:
    explicit EsperaPorAnfitriao(std::function<void()> aoChegar);
    ~EsperaPorAnfitriao();
    EsperaPorAnfitriao(const EsperaPorAnfitriao&) = delete;
    EsperaPorAnfitriao& operator=(const EsperaPorAnfitriao&) = delete;

  private:
    static void aoAparecerVigia(GDBusConnection* barramento, const gchar*, const gchar*, gpointer dados);
    static void aoRegistrarAnfitriao(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant*, gpointer dados);
    void chegou();

    std::function<void()> aoChegar_;
    bool chegou_ = false;
    guint vigia_ = 0;
    GDBusConnection* barramento_ = nullptr;
    guint assinatura_ = 0;
};

}  // namespace plataforma
