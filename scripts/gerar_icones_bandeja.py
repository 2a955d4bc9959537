#!/usr/bin/env python3
"""Draws the three tray icons into a folder: the product mark of gerar_icone.py with a filled status
dot over its lower right part, green with a check, amber with a clock or red with a cross drawn in it,
so that the states differ by shape as well as by colour. Each file is a Windows .ico with six
uncompressed 32-bit bitmaps (straight alpha, bottom-up rows, with the 1-bit transparency mask after the
colours), the form the notification area reads directly. Uses only the standard library.
Usage: gerar_icones_bandeja.py PASTA"""
import math
import os
import struct
import sys

from gerar_icone import AMOSTRAS, pixel

TAMANHOS = (16, 20, 24, 32, 40, 48)
# Near white on the darker dots and near black on the amber one: the strongest contrast each allows
# (about 4.7:1 on green, 10:1 on amber, 5.4:1 on red), in shades the product mark never uses.
CLARO = (0xFA, 0xFA, 0xFA)
ESCURO = (0x1A, 0x1A, 0x1A)
# Colour of the dot, its figure and the figure's colour.
ESTADOS = {
    "verde": ((0x00, 0x83, 0x3F), "visto", CLARO),
    "amarelo": ((0xFF, 0xB9, 0x00), "relogio", ESCURO),
    "vermelho": ((0xC6, 0x28, 0x28), "cruz", CLARO),
}
# The dot as fractions of the side: in the 48-pixel image it covers pixels 23 to 45 both ways.
CENTRO_PONTO = 34.5 / 48
RAIO_PONTO = 11.5 / 48
# The figures, in units of the dot's radius from its centre (y grows downwards): strokes with round
# ends, each a list of points joined in order and a width; all of them stay within 0.62 of the radius,
# leaving the dot's rim in its plain colour.
FIGURAS = {
    "visto": [((-0.46, 0.02), (-0.14, 0.34), (0.46, -0.30)), 0.24],
    "relogio": [((0.0, -0.36), (0.0, 0.0), (0.26, 0.15)), 0.22],
    "cruz": [((-0.34, -0.34), (0.34, 0.34)), ((-0.34, 0.34), (0.34, -0.34)), 0.24],
}
# The clock's face: a ring around the hands.
ARO_RELOGIO = (0.52, 0.20)  # radius and width


def distancia_segmento(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def na_figura(figura, x, y):
    """Whether the point (in units of the dot's radius from its centre) lies on the figure."""
    *tracos, largura = FIGURAS[figura]
    for traco in tracos:
        for a, b in zip(traco, traco[1:]):
            if distancia_segmento(x, y, a, b) <= largura / 2:
                return True
    if figura == "relogio":
        raio, largura_aro = ARO_RELOGIO
        return abs(math.hypot(x, y) - raio) <= largura_aro / 2
    return False


def amostras_do_ponto(tamanho, px, py, figura):
    """How many of the pixel's samples fall inside the dot, and how many of those on its figure."""
    dentro = na_figura_total = 0
    for sy in range(AMOSTRAS):
        for sx in range(AMOSTRAS):
            x = ((px + (sx + 0.5) / AMOSTRAS) / tamanho - CENTRO_PONTO) / RAIO_PONTO
            y = ((py + (sy + 0.5) / AMOSTRAS) / tamanho - CENTRO_PONTO) / RAIO_PONTO
            if x * x + y * y <= 1:
                dentro += 1
                if na_figura(figura, x, y):
                    na_figura_total += 1
    return dentro, na_figura_total


def pixel_com_ponto(tamanho, px, py, estado):
    """The mark's pixel with the dot and its figure laid over it (straight alpha)."""
    cor, figura, cor_figura = estado
    r, g, b, a = pixel(tamanho, px, py)
    dentro, na_fig = amostras_do_ponto(tamanho, px, py, figura)
    if dentro == 0:
        return (r, g, b, a)
    c = dentro / (AMOSTRAS * AMOSTRAS)
    do_ponto = tuple((p * (dentro - na_fig) + f * na_fig) / dentro for p, f in zip(cor, cor_figura))
    baixo = a / 255 * (1 - c)
    alfa = c + baixo
    mistura = tuple(round((p * c + m * baixo) / alfa) for p, m in zip(do_ponto, (r, g, b)))
    return mistura + (round(255 * alfa),)


def bitmap(tamanho, estado):
    """BITMAPINFOHEADER (height doubled for colours and mask), BGRA rows bottom-up, then the mask."""
    linha_mascara = (tamanho + 31) // 32 * 4
    cores = bytearray()
    mascara = bytearray()
    for py in reversed(range(tamanho)):
        bits = bytearray(linha_mascara)
        for px in range(tamanho):
            r, g, b, a = pixel_com_ponto(tamanho, px, py, estado)
            cores += bytes((b, g, r, a))
            if a == 0:
                bits[px // 8] |= 0x80 >> (px % 8)
        mascara += bits
    cabecalho = struct.pack("<IiiHHIIiiII", 40, tamanho, 2 * tamanho, 1, 32, 0, len(cores) + len(mascara),
                            0, 0, 0, 0)
    return cabecalho + cores + mascara


def icone(estado):
    imagens = [bitmap(t, estado) for t in TAMANHOS]
    saida = bytearray(struct.pack("<HHH", 0, 1, len(imagens)))
    deslocamento = 6 + 16 * len(imagens)
    for tamanho, dados in zip(TAMANHOS, imagens):
        saida += struct.pack("<BBBBHHII", tamanho, tamanho, 0, 0, 1, 32, len(dados), deslocamento)
        deslocamento += len(dados)
    for dados in imagens:
        saida += dados
    return bytes(saida)


def main(pasta):
    os.makedirs(pasta, exist_ok=True)
    for nome, estado in ESTADOS.items():
        with open(os.path.join(pasta, f"bandeja-{nome}.ico"), "wb") as f:
            f.write(icone(estado))


if __name__ == "__main__":
    main(sys.argv[1])
