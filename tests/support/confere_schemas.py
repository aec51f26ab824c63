#!/usr/bin/env python3
"""Checks the official schema packages kept in the tree against the list of their README.

    confere_schemas.py <schema folder>

Every file of every package folder must be listed in the folder's README.md (a "## `<package>/`"
heading, then rows "| `<file>` | <bytes> | `<sha-256>` |") with its size and SHA-256, and every
listed file must be there. Prints each difference and exits 1 when there is any.
"""
import hashlib
import os
import re
import sys


def main(pasta):
    lista = {}
    pacote = None
    with open(os.path.join(pasta, "README.md"), encoding="utf-8") as f:
        for linha in f:
            m = re.match(r"^## `([^`]+)/`", linha)
            if m:
                pacote = m.group(1)
                continue
            m = re.match(r"^\| `([^`]+)` \| (\d+) \| `([0-9a-f]{64})` \|", linha)
            if m and pacote:
                lista[(pacote, m.group(1))] = (int(m.group(2)), m.group(3))
    erros = []
    achados = set()
    for raiz, _, arquivos in os.walk(pasta):
        rel = os.path.relpath(raiz, pasta)
        if rel == ".":
            continue
        for nome in sorted(arquivos):
            chave = (rel, nome)
            achados.add(chave)
            with open(os.path.join(raiz, nome), "rb") as f:
                dados = f.read()
            if chave not in lista:
                erros.append(f"{rel}/{nome}: not listed in README.md")
                continue
            tamanho, sha = lista[chave]
            if len(dados) != tamanho or hashlib.sha256(dados).hexdigest() != sha:
                erros.append(f"{rel}/{nome}: differs from the published file "
                             f"({len(dados)} bytes, sha256 {hashlib.sha256(dados).hexdigest()})")
    for chave in sorted(set(lista) - achados):
        erros.append(f"{chave[0]}/{chave[1]}: listed in README.md but missing")
    for e in erros:
        print(e)
    print(f"{len(achados)} schema files checked, {len(erros)} differences")
    return 1 if erros or not achados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
