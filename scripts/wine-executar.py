#!/usr/bin/env python3
"""Runs a Windows program under Wine for CTest.

About once in a few thousand starts, Wine ends a program before it runs a single line (non-zero exit,
nothing printed, ~0.05 s). Every program the tests run prints something (a test program its first line
as it starts), so a run that failed having printed nothing on either stream is started once more, and
says so. A program that printed anything is never started again. Both streams are relayed as they come.
"""
import os
import selectors
import subprocess
import sys


def rodar(argumentos):
    """Runs wine once, relaying its streams; returns (exit code, whether anything was printed)."""
    processo = subprocess.Popen(["wine", *argumentos], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    destinos = {processo.stdout: sys.stdout.buffer, processo.stderr: sys.stderr.buffer}
    seletor = selectors.DefaultSelector()
    for fluxo in destinos:
        seletor.register(fluxo, selectors.EVENT_READ)
    imprimiu = False
    abertos = len(destinos)
    while abertos:
        for chave, _ in seletor.select():
            dados = os.read(chave.fileobj.fileno(), 65536)
            if not dados:
                seletor.unregister(chave.fileobj)
                abertos -= 1
                continue
            imprimiu = True
            destinos[chave.fileobj].write(dados)
            destinos[chave.fileobj].flush()
    return processo.wait(), imprimiu


def main():
    estado, imprimiu = rodar(sys.argv[1:])
    if estado != 0 and not imprimiu:
        print(f"o Wine encerrou o programa antes de ele começar (código {estado}, nada impresso): "
              "nova tentativa", file=sys.stderr, flush=True)
        estado, _ = rodar(sys.argv[1:])
    return estado


if __name__ == "__main__":
    sys.exit(main())
