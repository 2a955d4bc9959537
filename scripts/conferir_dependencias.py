#!/usr/bin/env python3
"""Keeps the direction of the dependencies between the modules of src/.

Each module folder has a README.md with a line "May include: `a`, `b`." naming the modules its files may
include (by the include path's leading folders, e.g. `nucleo` or `agente/ligacao`). Every quoted include of
a project header outside that list is reported, as is a module folder without the line. Exit status 1 when
anything is reported.
"""
import pathlib
import re
import sys

MODULOS = ("nucleo", "hub", "motor", "plataforma", "rede", "agente")
PRODUTO = "agente/produto.hpp"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
PERMITIDOS = re.compile(r"^May include: (.*)$", re.MULTILINE)


def modulo_do_include(caminho):
    """The module an include path points into, or None for a header outside the project's modules."""
    partes = caminho.split("/")
    if partes[0] not in MODULOS or len(partes) < 2:
        return None
    if partes[0] == "agente":
        return caminho if caminho == PRODUTO else "/".join(partes[:2])
    return partes[0]


def modulos(src):
    """(name, folder) of every folder of src/ that holds sources and is a module of its own."""
    for pasta in sorted(p for p in src.rglob("*") if p.is_dir()):
        nome = pasta.relative_to(src).as_posix()
        if nome.split("/")[-1] in ("linux", "windows"):
            continue  # the platform part of the module above
        if modulo_do_include(nome + "/x.hpp") == nome:
            yield nome, pasta


def fontes(pasta, src):
    """The sources of a module, with every folder inside it that is not a module of its own (its linux/
    and windows/ parts, and folders such as plataforma/winbio)."""
    for arquivo in sorted(pasta.iterdir()):
        if arquivo.is_dir():
            nome = arquivo.relative_to(src).as_posix()
            if modulo_do_include(nome + "/x.hpp") != nome:
                yield from fontes(arquivo, src)
        elif arquivo.suffix in (".cpp", ".hpp"):
            yield arquivo


def conferir(src):
    problemas = []
    for nome, pasta in modulos(src):
        arquivos = list(fontes(pasta, src))
        if not arquivos:
            continue
        leia = pasta / "README.md"
        linha = PERMITIDOS.search(leia.read_text(encoding="utf-8")) if leia.exists() else None
        if linha is None:
            problemas.append(f"{leia}: falta a linha \"May include:\" do módulo {nome}")
            continue
        permitidos = set(re.findall(r"`([^`]+)`", linha.group(1))) | {nome}
        if nome.startswith("agente/"):
            permitidos.add(PRODUTO)
        for arquivo in arquivos:
            for incluido in INCLUDE.findall(arquivo.read_text(encoding="utf-8")):
                destino = modulo_do_include(incluido)
                if destino is not None and destino not in permitidos:
                    problemas.append(f"{arquivo}: inclui {incluido}, fora do que {leia} permite")
    return problemas


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    problemas = conferir(src)
    for p in problemas:
        print(p)
    if problemas:
        print(f"{len(problemas)} include(s) contra a direção das dependências entre os módulos")
        return 1
    print("dependências entre os módulos de acordo com os README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
