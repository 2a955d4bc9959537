#!/usr/bin/env python3
"""Counts the pixels of the figure drawn in the tray icon's status dot in a screenshot: the pixels
within the box of the dot's colour that are near white (on the green and red dots) or near black (on
the amber one). The tray scales the icon, so only the dot's flat inside keeps its exact colour.
Usage: figura_no_ponto.py IMAGEM.png RRGGBB"""
import re
import subprocess
import sys


def pixels(imagem):
    saida = subprocess.run(["convert", imagem, "-depth", "8", "txt:-"], check=True, capture_output=True,
                           text=True).stdout
    for linha in saida.splitlines()[1:]:
        m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", linha)
        if m:
            x, y, r, g, b = map(int, m.groups())
            yield x, y, (r, g, b)


def main(imagem, cor):
    ponto = tuple(int(cor[i:i + 2], 16) for i in (0, 2, 4))
    todos = list(pixels(imagem))
    do_ponto = [(x, y) for x, y, c in todos if c == ponto]
    if not do_ponto:
        print(0)
        return
    x0, x1 = min(x for x, _ in do_ponto), max(x for x, _ in do_ponto)
    y0, y1 = min(y for _, y in do_ponto), max(y for _, y in do_ponto)
    claro = 0.2126 * ponto[0] + 0.7152 * ponto[1] + 0.0722 * ponto[2] < 128
    def da_figura(c):
        return min(c) >= 0xE0 if claro else max(c) <= 0x60
    print(sum(1 for x, y, c in todos if x0 <= x <= x1 and y0 <= y <= y1 and da_figura(c)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2].lstrip("#"))
