#!/usr/bin/env python3
"""A StatusNotifier watcher that is also its own host, for the tests of the tray on a session bus of
their own, and the questions a test asks the items registered with it.
Usage: anfitriao_sni.py vigia                  runs the watcher until killed; prints "pronto" once it
                                                owns its name
       anfitriao_sni.py itens                  the registered items, one a line (bus name and path)
       anfitriao_sni.py propriedade ITEM NOME  one property of an item
       anfitriao_sni.py rotulos ITEM           the labels of the item's menu, one a line
       anfitriao_sni.py clicar ITEM ROTULO     activates the menu item with that label
       anfitriao_sni.py secundario ITEM        a middle click on the item"""
import sys

import dbus
import dbus.service

VIGIA = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class Vigia(dbus.service.Object):
    def __init__(self, barramento):
        super().__init__(barramento, "/StatusNotifierWatcher")
        self.itens = []
        barramento.add_signal_receiver(self.dono_mudou, "NameOwnerChanged", "org.freedesktop.DBus")

    def dono_mudou(self, nome, antigo, novo):
        if novo:
            return
        for item in [i for i in self.itens if i.split("/", 1)[0] == nome]:
            self.itens.remove(item)
            self.StatusNotifierItemUnregistered(item)

    @dbus.service.method(VIGIA, in_signature="s", sender_keyword="remetente")
    def RegisterStatusNotifierItem(self, servico, remetente=None):
        item = remetente + servico if servico.startswith("/") else servico + "/StatusNotifierItem"
        if item not in self.itens:
            self.itens.append(item)
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(VIGIA, in_signature="s")
    def RegisterStatusNotifierHost(self, servico):
        pass

    @dbus.service.signal(VIGIA, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(VIGIA, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, nome):
        return self.GetAll(interface)[nome]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.itens, signature="s"),
            "IsStatusNotifierHostRegistered": True,
            "ProtocolVersion": dbus.Int32(0),
        }


def vigiar():
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    barramento = dbus.SessionBus()
    vigia = Vigia(barramento)
    nome = dbus.service.BusName(VIGIA, barramento)
    print("pronto", flush=True)
    GLib.MainLoop().run()
    del vigia, nome


def objeto(item):
    nome, caminho = item.split("/", 1)
    return dbus.SessionBus().get_object(nome, "/" + caminho)


def menu(item):
    nome = item.split("/", 1)[0]
    caminho = objeto(item).Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
    return dbus.Interface(dbus.SessionBus().get_object(nome, caminho), MENU)


def itens_do_menu(item):
    """(id, label) of every entry of the menu's first level."""
    _, (_, _, filhos) = menu(item).GetLayout(0, 1, ["label"])
    return [(int(i), str(p.get("label", ""))) for i, p, _ in filhos]


def main(args):
    if args[0] == "vigia":
        vigiar()
    elif args[0] == "itens":
        propriedades = dbus.SessionBus().get_object(VIGIA, "/StatusNotifierWatcher")
        for item in propriedades.Get(VIGIA, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE):
            print(item)
    elif args[0] == "propriedade":
        print(objeto(args[1]).Get(ITEM, args[2], dbus_interface=dbus.PROPERTIES_IFACE))
    elif args[0] == "rotulos":
        for _, rotulo in itens_do_menu(args[1]):
            print(rotulo)
    elif args[0] == "clicar":
        ids = [i for i, rotulo in itens_do_menu(args[1]) if rotulo == args[2]]
        if not ids:
            sys.exit(f"sem o item {args[2]!r} no menu")
        try:
            menu(args[1]).Event(ids[0], "clicked", dbus.String("", variant_level=1), dbus.UInt32(0))
        except dbus.exceptions.DBusException as erro:
            # An item such as "Fechar ícone" may end the tray before its answer leaves: the caller checks
            # what the click did.
            if erro.get_dbus_name() != "org.freedesktop.DBus.Error.NoReply":
                raise
    elif args[0] == "secundario":
        dbus.Interface(objeto(args[1]), ITEM).SecondaryActivate(0, 0)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
