// Which of the two kinds of tray the session offers: asked when the tray starts, and watched for a
// StatusNotifier host while the tray has none.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>
#include <utility>

#include "plataforma/linux/tela/exibidor_bandeja.hpp"

namespace plataforma {
namespace {

// A watcher that is slow to answer counts as absent: the tray then starts on the fallback.
constexpr int kEsperaDoVigiaMs = 2000;
constexpr const char* kNomeVigia = "org.kde.StatusNotifierWatcher";
constexpr const char* kCaminhoVigia = "/StatusNotifierWatcher";

}  // namespace

bool haAnfitriaoStatusNotifier() {
    GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (barramento == nullptr) return false;
    GVariant* resposta = g_dbus_connection_call_sync(
        barramento, kNomeVigia, kCaminhoVigia, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kNomeVigia, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kEsperaDoVigiaMs, nullptr, nullptr);
    g_object_unref(barramento);
    if (resposta == nullptr) return false;
    GVariant* valor = nullptr;
    g_variant_get(resposta, "(v)", &valor);
    const bool ha = g_variant_is_of_type(valor, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(valor);
    g_variant_unref(valor);
    g_variant_unref(resposta);
    return ha;
}

bool haBandejaXEmbed() {
    GdkDisplay* tela = gdk_display_get_default();
    if (tela == nullptr || !GDK_IS_X11_DISPLAY(tela)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(tela);
    // The system tray owns the selection named after the screen it serves.
    const std::string selecao = "_NET_SYSTEM_TRAY_S" + std::to_string(XDefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, selecao.c_str(), False)) != None;
}

EsperaPorAnfitriao::EsperaPorAnfitriao(std::function<void()> aoChegar)
    : aoChegar_(std::move(aoChegar)),
      vigia_(g_bus_watch_name(G_BUS_TYPE_SESSION, kNomeVigia, G_BUS_NAME_WATCHER_FLAGS_NONE, aoAparecerVigia,
                              nullptr, this, nullptr)) {}

EsperaPorAnfitriao::~EsperaPorAnfitriao() {
    g_bus_unwatch_name(vigia_);
    if (barramento_ == nullptr) return;
    g_dbus_connection_signal_unsubscribe(barramento_, assinatura_);
    g_object_unref(barramento_);
}

void EsperaPorAnfitriao::aoAparecerVigia(GDBusConnection* barramento, const gchar*, const gchar*,
                                         gpointer dados) {
    auto* eu = static_cast<EsperaPorAnfitriao*>(dados);
    // A panel brings its watcher up first and registers its host with it a moment later.
    if (eu->barramento_ == nullptr) {
        eu->barramento_ = G_DBUS_CONNECTION(g_object_ref(barramento));
        eu->assinatura_ = g_dbus_connection_signal_subscribe(
            barramento, kNomeVigia, kNomeVigia, "StatusNotifierHostRegistered", kCaminhoVigia, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, aoRegistrarAnfitriao, eu, nullptr);
    }
    if (haAnfitriaoStatusNotifier()) eu->chegou();
}

void EsperaPorAnfitriao::aoRegistrarAnfitriao(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar*, GVariant*, gpointer dados) {
    static_cast<EsperaPorAnfitriao*>(dados)->chegou();
}

void EsperaPorAnfitriao::chegou() {
    if (chegou_) return;
    chegou_ = true;
    aoChegar_();
}

}  // namespace plataforma
