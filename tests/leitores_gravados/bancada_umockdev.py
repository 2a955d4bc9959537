"""A umockdev test bed holding one recorded reader, that can unplug it and plug it back.

Usage (under umockdev-wrapper): bancada_umockdev.py DEVICE RECORDING
DEVICE is the reader's udev description, RECORDING its USB traffic as an ioctl recording. Prints
"pronta UMOCKDEV_DIR" once the reader is plugged in (programs started with that UMOCKDEV_DIR under
umockdev-wrapper see it), then answers each command read from standard input with one line:
"tirar" unplugs the reader ("tirado"), "por" plugs it back with its recording replayed from the start
("posto"). Ends at the end of its input.
"""
import sys

import gi

gi.require_version("UMockdev", "1.0")
from gi.repository import GLib, UMockdev  # noqa: E402


def main():
    descricao, gravacao = sys.argv[1], sys.argv[2]
    with open(descricao, encoding="utf-8") as f:
        texto = f.read()
    with open(gravacao, encoding="utf-8") as f:
        no = f.readline().split()[1]  # "@DEV /dev/bus/usb/BBB/DDD"
    # The device is the first block of its description; its parents (hubs, controller) follow.
    primeiro = texto.split("\n\n")[0] + "\n"
    folha = "/sys" + next(l[3:] for l in texto.splitlines() if l.startswith("P: "))

    bancada = UMockdev.Testbed.new()
    bancada.add_from_string(texto)
    bancada.load_ioctl(no, gravacao)
    print("pronta", GLib.getenv("UMOCKDEV_DIR"), flush=True)
    for comando in sys.stdin:
        comando = comando.strip()
        if comando == "tirar":
            bancada.uevent(folha, "remove")
            bancada.remove_device(folha)
            print("tirado", flush=True)
        elif comando == "por":
            bancada.add_from_string(primeiro)
            bancada.uevent(folha, "add")
            bancada.load_ioctl(no, gravacao)
            print("posto", flush=True)
        else:
            print("desconhecido", comando, flush=True)


main()
