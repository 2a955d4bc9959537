#!/usr/bin/env python3
"""Puts a finger on libfprint's virtual imaging device for the demo: sends a fingerprint image to the
device's socket until the process PID ends (at most 30 s). The device drops an image that arrives before
the capture starts, hence the repetition. The image is IMAGEM (any format ImageMagick reads, as 8-bit
grey), or a generated fingerprint-like pattern (curved ridges with endings) without it.

Usage: leitor_virtual.py SOCKET PID [IMAGEM]"""
import math
import os
import socket
import struct
import subprocess
import sys
import time

LARGURA, ALTURA = 300, 280


def imagem():
    px = bytearray()
    for y in range(ALTURA):
        for x in range(LARGURA):
            fase = (x + 12 * math.sin(y / 40.0)) / 8.0 * 2 * math.pi
            corte = ((x // 23) * 7 + (y // 17) * 3) % 11 == 0
            v = 0.8 if corte else math.sin(fase)
            px.append(int(128 + 110 * v))
    return struct.pack("=ii", LARGURA, ALTURA) + bytes(px)


def imagem_de_arquivo(caminho):
    largura, altura = map(int, subprocess.run(["identify", "-format", "%w %h", caminho], check=True,
                                              capture_output=True, text=True).stdout.split())
    px = subprocess.run(["convert", caminho, "-colorspace", "gray", "-depth", "8", "gray:-"], check=True,
                        capture_output=True).stdout
    return struct.pack("=ii", largura, altura) + px


def vivo(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return True


def main():
    caminho, pid = sys.argv[1], int(sys.argv[2])
    dados = imagem_de_arquivo(sys.argv[3]) if len(sys.argv) > 3 else imagem()
    fim = time.monotonic() + 30
    while vivo(pid) and time.monotonic() < fim:
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.connect(caminho)
                s.sendall(dados)
        except OSError:
            pass
        time.sleep(0.5)


main()
