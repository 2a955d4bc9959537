#!/usr/bin/env python3
"""Vestrio.exe started with no console and no standard handles, as the copy that the shell starts
elevated: it must open a console of its own (a terminal here, through Wine), show its output there, stay
open until the user presses Enter and then end with its exit code. Needs the Wine prefix of the test run."""
import os
import pty
import re
import select
import sys
import time

EXE = sys.argv[1]
PAUSA = "Pressione Enter para fechar..."
ESCAPES = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")


def ler_ate(fd, texto, limite):
    """Reads the terminal until `texto` shows up (True) or the time runs out (False)."""
    lido = b""
    fim = time.monotonic() + limite
    while time.monotonic() < fim:
        pronto, _, _ = select.select([fd], [], [], 0.2)
        if not pronto:
            continue
        try:
            bloco = os.read(fd, 4096)
        except OSError:
            break
        if not bloco:
            break
        lido += bloco
        tela = ESCAPES.sub("", lido.decode("utf-8", "replace")).replace("\r", "")
        if "".join(texto.split()) in "".join(tela.split()):
            return True, tela
    return False, ESCAPES.sub("", lido.decode("utf-8", "replace"))


def rodar(args, esperado_na_tela, codigo_esperado):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("wine", ["wine", EXE] + args)
    falhas = []
    viu, tela = ler_ate(fd, PAUSA, 60)
    if not viu:
        falhas.append("a pausa não apareceu")
    # The console may draw a blank as a cursor move, so blanks are not compared.
    if "".join(esperado_na_tela.split()) not in "".join(tela.split()):
        falhas.append("faltou na tela: " + esperado_na_tela)
    time.sleep(1.5)
    if os.waitpid(pid, os.WNOHANG) != (0, 0):
        falhas.append("o console fechou sem esperar o Enter")
    else:
        os.write(fd, b"\r")
        fim = time.monotonic() + 30
        estado = None
        while time.monotonic() < fim and estado is None:
            ler_ate(fd, "\0", 0.5)
            p, s = os.waitpid(pid, os.WNOHANG)
            if p == pid:
                estado = s
        if estado is None:
            os.kill(pid, 9)
            falhas.append("não terminou depois do Enter")
        elif os.waitstatus_to_exitcode(estado) != codigo_esperado:
            falhas.append("código de saída %d, esperado %d" % (os.waitstatus_to_exitcode(estado), codigo_esperado))
    os.close(fd)
    for f in falhas:
        print("FALHOU (%s): %s" % (" ".join(args), f))
    if falhas:
        print(tela[-600:])
    return not falhas


casos = [
    (["ajuda"], "Sem argumentos (duplo clique), roda o diagnóstico.", 2),
    (["capturar"], "ERRO: uso: connector-tavrino capturar <arquivo.png>", 1),
]
resultados = [rodar(*c) for c in casos]
print("%d passed, %d failed" % (resultados.count(True), resultados.count(False)))
sys.exit(0 if all(resultados) else 1)
