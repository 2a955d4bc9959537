// A StatusNotifierItem through libayatana-appindicator. The item names its picture by file: each one
// shown is written as a PNG into the user's runtime folder (a folder of the user's alone, emptied at
// logout) under a name made from its pixels, so that a host that caches pictures by name never shows a
// stale one; the tooltip is the item's title, which hosts show on hover.
#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string_view>

#include "nucleo/formatacao.hpp"
#include "plataforma/linux/tela/exibidor_bandeja.hpp"

namespace plataforma {
namespace {

constexpr const char* kIdIndicador = "vestrio";

std::string pastaDasFiguras() {
    return std::string(g_get_user_runtime_dir()) + "/vestrio";
}

// The picture's name, without folder or extension: the same pixels give the same name.
std::string nomeDaFigura(GdkPixbuf* figura) {
    const auto tamanho = static_cast<size_t>(gdk_pixbuf_get_byte_length(figura));
    const std::string_view pixels(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(figura)), tamanho);
    return nucleo::formatar("vestrio-bandeja-%016x", std::hash<std::string_view>{}(pixels));
}

// Written whole under a temporary name and then renamed, so that a host never reads half a file.
bool gravarFigura(GdkPixbuf* figura, const std::string& pasta, const std::string& nome) {
    if (g_mkdir_with_parents(pasta.c_str(), 0700) != 0) return false;
    const std::string destino = pasta + "/" + nome + ".png";
    if (g_file_test(destino.c_str(), G_FILE_TEST_IS_REGULAR)) return true;
    const std::string temporario = nucleo::formatar("%s.%d.tmp", destino, static_cast<int>(getpid()));
    if (!gdk_pixbuf_save(figura, temporario.c_str(), "png", nullptr, nullptr)) return false;
    if (g_rename(temporario.c_str(), destino.c_str()) == 0) return true;
    g_unlink(temporario.c_str());
    return false;
}

// The item reaches the session bus through the process's shared connection, which the library asks for
// asynchronously and needs before any of its properties change: changed earlier, it never registers with
// the watcher. So the connection is opened here first and held while the item lives (the library then
// gets it at once), and the library's answer is taken before the item is first touched.
class Indicador final : public ExibidorBandeja {
  public:
    explicit Indicador(GtkWidget* menu)
        : barramento_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
          indicador_(app_indicator_new(kIdIndicador, "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)),
          pasta_(pastaDasFiguras()) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        app_indicator_set_icon_theme_path(indicador_, pasta_.c_str());
        app_indicator_set_menu(indicador_, GTK_MENU(menu));
    }
    ~Indicador() override {
        g_object_unref(indicador_);
        if (barramento_ != nullptr) g_object_unref(barramento_);
    }
    Indicador(const Indicador&) = delete;
    Indicador& operator=(const Indicador&) = delete;

    // A picture that cannot be written leaves the item as it was.
    void mostrarFigura(GdkPixbuf* figura) override {
        const std::string nome = nomeDaFigura(figura);
        if (!gravarFigura(figura, pasta_, nome)) return;
        app_indicator_set_icon_full(indicador_, nome.c_str(), "Vestrio");
        app_indicator_set_attention_icon_full(indicador_, nome.c_str(), "Vestrio");
        // Hidden (passive) until it has a picture.
        if (!mostrado_) {
            mostrado_ = true;
            aplicarStatus();
        }
    }
    void mostrarDica(const std::string& texto) override {
        app_indicator_set_title(indicador_, texto.c_str());
    }
    void pedirAtencao(bool atencao) override {
        atencao_ = atencao;
        if (mostrado_) aplicarStatus();
    }
    void primeiroItemAtivo(GtkWidget* item) override {
        app_indicator_set_secondary_activate_target(indicador_, item);
    }
    void esconder() override { app_indicator_set_status(indicador_, APP_INDICATOR_STATUS_PASSIVE); }

  private:
    void aplicarStatus() {
        app_indicator_set_status(indicador_,
                                 atencao_ ? APP_INDICATOR_STATUS_ATTENTION : APP_INDICATOR_STATUS_ACTIVE);
    }

    GDBusConnection* barramento_;  // first: the item's connection outlives the item
    AppIndicator* indicador_;
    std::string pasta_;
    bool mostrado_ = false;
    bool atencao_ = false;
};

}  // namespace

std::unique_ptr<ExibidorBandeja> novoIndicador(GtkWidget* menu) {
    return std::make_unique<Indicador>(menu);
}

}  // namespace plataforma
