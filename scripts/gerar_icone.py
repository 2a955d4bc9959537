#!/usr/bin/env python3
"""Draws the product mark (a fingerprint in a rounded teal square) into a Windows .ico file with
nine sizes, each stored as a PNG image; or, with --png SIDE, into one PNG image of that side (the
Linux package's icons). Uses only the standard library.
Usage: gerar_icone.py DESTINO.ico | gerar_icone.py --png LADO DESTINO.png"""
import math
import struct
import sys
import zlib

TAMANHOS = (16, 20, 24, 32, 40, 48, 64, 128, 256)
FUNDO = (15, 118, 110)      # teal
TRACO = (255, 255, 255)
AMOSTRAS = 4                 # supersampling per axis


def cobertura_fundo(x, y):
    """1 inside the rounded square that fills the icon, 0 outside."""
    raio = 0.22
    dx = max(abs(x - 0.5) - (0.5 - raio - 0.02), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - raio - 0.02), 0.0)
    return 1.0 if dx * dx + dy * dy <= raio * raio else 0.0


def no_traco(x, y):
    """Concentric ridges open at the bottom, like the core of a fingerprint."""
    cx, cy = 0.5, 0.56
    dx, dy = (x - cx) / 0.82, (y - cy)
    r = math.hypot(dx, dy)
    if r > 0.36 or r < 0.035:
        return False
    angulo = math.atan2(dy, dx)
    if angulo > 0.9 and angulo < 2.25 and r > 0.12:
        return False
    passo = 0.075
    fase = (r - 0.035) / passo
    return abs(fase - round(fase)) < 0.22


def pixel(tamanho, px, py):
    fundo = traco = 0
    n = AMOSTRAS * AMOSTRAS
    for sy in range(AMOSTRAS):
        for sx in range(AMOSTRAS):
            x = (px + (sx + 0.5) / AMOSTRAS) / tamanho
            y = (py + (sy + 0.5) / AMOSTRAS) / tamanho
            if cobertura_fundo(x, y):
                fundo += 1
                if no_traco(x, y):
                    traco += 1
    if fundo == 0:
        return (0, 0, 0, 0)
    t = traco / fundo
    cor = tuple(round(f * (1 - t) + c * t) for f, c in zip(FUNDO, TRACO))
    return cor + (round(255 * fundo / n),)


def png(tamanho):
    linhas = bytearray()
    for py in range(tamanho):
        linhas.append(0)
        for px in range(tamanho):
            linhas.extend(pixel(tamanho, px, py))

    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))

    cabecalho = struct.pack(">IIBBBBB", tamanho, tamanho, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", cabecalho) + bloco(b"IDAT", zlib.compress(bytes(linhas), 9))
            + bloco(b"IEND", b""))


def main(argumentos):
    if argumentos[0] == "--png":
        with open(argumentos[2], "wb") as f:
            f.write(png(int(argumentos[1])))
        return
    destino = argumentos[0]
    imagens = [png(t) for t in TAMANHOS]
    saida = bytearray(struct.pack("<HHH", 0, 1, len(imagens)))
    deslocamento = 6 + 16 * len(imagens)
    for tamanho, dados in zip(TAMANHOS, imagens):
        lado = tamanho if tamanho < 256 else 0
        saida += struct.pack("<BBBBHHII", lado, lado, 0, 0, 1, 32, len(dados), deslocamento)
        deslocamento += len(dados)
    for dados in imagens:
        saida += dados
    with open(destino, "wb") as f:
        f.write(saida)


if __name__ == "__main__":
    main(sys.argv[1:])
