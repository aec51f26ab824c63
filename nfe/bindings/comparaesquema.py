#!/usr/bin/env python3
"""Compares a binding table with official schema packages.

    comparaesquema.py <table> <differences file> <root element> <schemas> [<schemas> ...]

<schemas> is a package folder (every schema file in it) or one root schema file, which brings
the files that it includes and imports, and no other: a package whose folder also holds the
layouts of other messages (a type of the same name in another file) is named by its root file.

Every element and attribute that the schemas allow below the root, as a path from the root
("nfeProc/NFe/infNFe/ide/cUF", "nfeProc/@versao"), is compared with the paths that the table's
properties reach from its class of that root. The schemas count together: a path of any one of
them is a schema path. Each difference must be listed in the differences file, as a table row
whose first cell is the path in backticks and whose second cell is "table only" or "schema only";
the test fails on a difference that the file does not list and on a listed one that does not
occur.
"""

import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gerabinding  # noqa: E402

XS = '{http://www.w3.org/2001/XMLSchema}'


def local(name):
    return name.split(':', 1)[-1] if name else name


class Schema:
    def __init__(self, where):
        self.types, self.elements, self.groups = {}, {}, {}
        for path in self.files(where):
            root = ET.parse(path).getroot()
            for child in root:
                name = child.get('name')
                if child.tag == XS + 'complexType':
                    self.types[name] = child
                elif child.tag == XS + 'element':
                    self.elements[name] = child
                elif child.tag == XS + 'group':
                    self.groups[name] = child

    @staticmethod
    def files(where):
        if os.path.isdir(where):
            return glob.glob(os.path.join(where, '*.xsd'))
        out, todo = [], [os.path.abspath(where)]
        while todo:
            path = todo.pop(0)
            if path in out:
                continue
            out.append(path)
            for child in ET.parse(path).getroot():
                if child.tag in (XS + 'include', XS + 'import') and child.get('schemaLocation'):
                    todo.append(os.path.abspath(os.path.join(os.path.dirname(path), child.get('schemaLocation'))))
        return out

    def paths(self, root):
        out = set()
        self.element(self.elements[root], root, out, 0)
        return out

    def element(self, el, path, out, depth):
        if depth > 40:
            return
        if el.get('ref'):
            el = self.elements[local(el.get('ref'))]
        out.add(path)
        ctype = el.find(XS + 'complexType')
        if ctype is None and el.get('type') and local(el.get('type')) in self.types:
            ctype = self.types[local(el.get('type'))]
        if ctype is not None:
            self.content(ctype, path, out, depth)

    def content(self, node, path, out, depth):
        for child in node:
            tag = child.tag
            if tag == XS + 'element':
                name = child.get('name') or local(child.get('ref'))
                self.element(child, f'{path}/{name}', out, depth + 1)
            elif tag == XS + 'attribute':
                out.add(f'{path}/@{child.get("name")}')
            elif tag == XS + 'group' and child.get('ref'):
                self.content(self.groups[local(child.get('ref'))], path, out, depth)
            elif tag in (XS + 'sequence', XS + 'choice', XS + 'all', XS + 'simpleContent', XS + 'complexContent',
                         XS + 'extension', XS + 'restriction', XS + 'group'):
                self.content(child, path, out, depth)
                if tag == XS + 'extension' and local(child.get('base')) in self.types:
                    self.content(self.types[local(child.get('base'))], path, out, depth)


def table_paths(unit, root):
    classes = {k.name: k for k in unit.classes}
    start = next(r[3] for r in unit.roots if r[2] == root)
    out = set()

    def walk(cls, path, depth):
        out.add(path)
        if depth > 40:
            return
        for p in classes[cls].props:
            if p.kind == 'attr':
                out.add(f'{path}/@{p.tag}')
            elif p.kind in ('text', 'textlist', 'textitems'):
                out.add(f'{path}/{p.tag}')
            else:
                walk(p.target, f'{path}/{p.tag}', depth + 1)

    walk(start, root, 0)
    return out


def listed(path):
    rows = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'\|\s*`([^`]+)`\s*\|\s*(table only|schema only)\s*\|', line)
            if m:
                rows[m.group(1)] = m.group(2)
    return rows


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    table, diffs, root, schemas = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    unit = gerabinding.parse(table)
    schema = set()
    for s in schemas:
        schema |= Schema(s).paths(root)
    mine = table_paths(unit, root)
    found = {p: 'table only' for p in mine - schema}
    found.update({p: 'schema only' for p in schema - mine})
    known = listed(diffs)
    errors = []
    for p in sorted(found):
        if p not in known:
            errors.append(f'not listed in {os.path.basename(diffs)}: | `{p}` | {found[p]} |')
        elif known[p] != found[p]:
            errors.append(f'listed as {known[p]}, found {found[p]}: {p}')
    for p in sorted(set(known) - set(found)):
        errors.append(f'listed but not a difference (any more): {p}')
    print(f'{len(mine)} table paths, {len(schema)} schema paths, {len(found)} differences, all listed: {not errors}')
    if errors:
        print('\n'.join(errors))
        sys.exit(1)


if __name__ == '__main__':
    main()
