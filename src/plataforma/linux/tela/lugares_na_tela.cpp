// Which of the two kinds of tray the session offers, asked once when the tray starts.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

#include "plataforma/linux/tela/exibidor_bandeja.hpp"

namespace plataforma {
namespace {

// A watcher that is slow to answer counts as absent: the tray then starts on the fallback.
constexpr int kEsperaDoVigiaMs = 2000;

}  // namespace

bool haAnfitriaoStatusNotifier() {
    GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (barramento == nullptr) return false;
    GVariant* resposta = g_dbus_connection_call_sync(
        barramento, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kEsperaDoVigiaMs, nullptr, nullptr);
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

}  // namespace plataforma
