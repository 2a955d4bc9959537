// A GtkStatusIcon, which an XEmbed system tray embeds. It is deprecated in GTK 3 but remains the one
// way to reach such a tray; it also embeds by itself when a tray starts after it.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include <utility>

#include "plataforma/linux/tela/exibidor_bandeja.hpp"

namespace plataforma {
namespace {

class StatusIcon final : public ExibidorBandeja {
  public:
    StatusIcon(GtkWidget* menu, std::function<void()> aoClicar)
        : icone_(gtk_status_icon_new()), menu_(menu), aoClicar_(std::move(aoClicar)) {
        g_signal_connect(icone_, "activate", G_CALLBACK(aoAtivar), this);
        g_signal_connect(icone_, "popup-menu", G_CALLBACK(aoPedirMenu), this);
    }
    ~StatusIcon() override { g_object_unref(icone_); }
    StatusIcon(const StatusIcon&) = delete;
    StatusIcon& operator=(const StatusIcon&) = delete;

    void mostrarFigura(GdkPixbuf* figura) override { gtk_status_icon_set_from_pixbuf(icone_, figura); }
    void mostrarDica(const std::string& texto) override {
        gtk_status_icon_set_tooltip_text(icone_, texto.c_str());
    }
    void pedirAtencao(bool) override {}
    void primeiroItemAtivo(GtkWidget*) override {}
    void esconder() override { gtk_status_icon_set_visible(icone_, FALSE); }

  private:
    static void aoAtivar(GtkStatusIcon*, gpointer dados) { static_cast<StatusIcon*>(dados)->aoClicar_(); }

    static void aoPedirMenu(GtkStatusIcon* icone, guint botao, guint instante, gpointer dados) {
        auto* menu = GTK_MENU(static_cast<StatusIcon*>(dados)->menu_);
        gtk_widget_show_all(GTK_WIDGET(menu));
        gtk_menu_popup(menu, nullptr, nullptr, gtk_status_icon_position_menu, icone, botao, instante);
    }

    GtkStatusIcon* icone_;
    GtkWidget* menu_;
    std::function<void()> aoClicar_;
};

}  // namespace

std::unique_ptr<ExibidorBandeja> novoStatusIcon(GtkWidget* menu, std::function<void()> aoClicar) {
    return std::make_unique<StatusIcon>(menu, std::move(aoClicar));
}

}  // namespace plataforma
