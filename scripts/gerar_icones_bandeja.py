#!/usr/bin/env python3
"""Draws the three tray icons into a folder: the product mark of gerar_icone.py with a filled status
dot over its lower right part, green, amber or red. Each file is a Windows .ico with six uncompressed
32-bit bitmaps (straight alpha, bottom-up rows, with the 1-bit transparency mask after the colours),
the form the notification area reads directly. Uses only the standard library.
Usage: gerar_icones_bandeja.py PASTA"""
import os
import struct
import sys

from gerar_icone import AMOSTRAS, pixel

TAMANHOS = (16, 20, 24, 32, 40, 48)
CORES = {
    "verde": (0x00, 0x83, 0x3F),
    "amarelo": (0xFF, 0xB9, 0x00),
    "vermelho": (0xC6, 0x28, 0x28),
}
# The dot as fractions of the side: in the 48-pixel image it covers pixels 23 to 45 both ways.
CENTRO_PONTO = 34.5 / 48
RAIO_PONTO = 11.5 / 48


def cobertura_ponto(tamanho, px, py):
    """Share of the pixel's samples that fall inside the dot."""
    dentro = 0
    for sy in range(AMOSTRAS):
        for sx in range(AMOSTRAS):
            x = (px + (sx + 0.5) / AMOSTRAS) / tamanho - CENTRO_PONTO
            y = (py + (sy + 0.5) / AMOSTRAS) / tamanho - CENTRO_PONTO
            if x * x + y * y <= RAIO_PONTO * RAIO_PONTO:
                dentro += 1
    return dentro / (AMOSTRAS * AMOSTRAS)


def pixel_com_ponto(tamanho, px, py, cor):
    """The mark's pixel with the dot laid over it (straight alpha)."""
    r, g, b, a = pixel(tamanho, px, py)
    c = cobertura_ponto(tamanho, px, py)
    if c == 0:
        return (r, g, b, a)
    baixo = a / 255 * (1 - c)
    alfa = c + baixo
    mistura = tuple(round((p * c + m * baixo) / alfa) for p, m in zip(cor, (r, g, b)))
    return mistura + (round(255 * alfa),)


def bitmap(tamanho, cor):
    """BITMAPINFOHEADER (height doubled for colours and mask), BGRA rows bottom-up, then the mask."""
    linha_mascara = (tamanho + 31) // 32 * 4
    cores = bytearray()
    mascara = bytearray()
    for py in reversed(range(tamanho)):
        bits = bytearray(linha_mascara)
        for px in range(tamanho):
            r, g, b, a = pixel_com_ponto(tamanho, px, py, cor)
            cores += bytes((b, g, r, a))
            if a == 0:
                bits[px // 8] |= 0x80 >> (px % 8)
        mascara += bits
    cabecalho = struct.pack("<IiiHHIIiiII", 40, tamanho, 2 * tamanho, 1, 32, 0, len(cores) + len(mascara),
                            0, 0, 0, 0)
    return cabecalho + cores + mascara


def icone(cor):
    imagens = [bitmap(t, cor) for t in TAMANHOS]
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
    for nome, cor in CORES.items():
        with open(os.path.join(pasta, f"bandeja-{nome}.ico"), "wb") as f:
            f.write(icone(cor))


if __name__ == "__main__":
    main(sys.argv[1])
