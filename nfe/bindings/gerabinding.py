#!/usr/bin/env python3
"""Writes the C++ classes of one binding unit from its table.

    gerabinding.py <table> <output folder>
    gerabinding.py --check <table> <folder>   (fails when the folder's sources differ from the table)

The table (one per unit, beside its generated sources) is the single source of the unit's
classes. Its lines:

    unit <name>                       C++ namespace and file names (<name>.h, <name>.cpp)
    namespace <uri>                   the unit's target namespace (the root's)
    xmlns <prefix> <uri>              a further namespace that properties may name (ns=<prefix>)
    accessors tag | capitalised       Get_<tag> as the tag is spelled, or with its first letter upper
    writes always | skip-blank        default of the text and attribute writes
    root <Get> <New> <tag> <Class>    a document function pair binding the root <tag>; <New> "-" for a
                                      unit that only binds received documents (no function makes one)

    class <Class> node|collection <tag> [<tag> ...]
      <tag>                           text element
      @<tag>                          attribute
      <tag> > <Class>                 child group
      <tag> [] <Class> [as <List>]    list of a repeated group (list class <Class>List)
      <tag> texts <List>              text list of a repeated text element (items read as node value)
      <tag> * <Class>                 items of a collection class whose own element is the list
      <tag> * text                    text items of such a class (items read as text)
      writes <tag> <tag> ...          order of the writes when it is not the order of the reads

    A property line may end in modifiers: ns=<prefix> (the child is looked up and made in that
    namespace instead of its parent's), skip-blank or always (its write only).

The registrations follow from the properties (every group and every list item class, in slot
order, then the lists); the list classes follow from the list properties and stand right after
their item class.
"""

import os
import re
import sys


class Prop:
    def __init__(self, tag, kind, target=None, listclass=None, ns=None, blank=None):
        self.tag, self.kind, self.target, self.listclass, self.ns, self.blank = tag, kind, target, listclass, ns, blank


class Klass:
    def __init__(self, name, kind, tags, line):
        self.name, self.kind, self.tags, self.line = name, kind, tags, line
        self.props = []
        self.writes = None


class Unit:
    def __init__(self):
        self.name = None
        self.namespace = ''
        self.xmlns = {}
        self.accessors = 'tag'
        self.writes = 'always'
        self.roots = []
        self.classes = []


def fail(path, lineno, msg):
    sys.exit(f'{path}:{lineno}: {msg}')


def parse(path):
    unit = Unit()
    current = None
    with open(path, encoding='utf-8') as f:
        for lineno, raw in enumerate(f, 1):
            line = re.sub(r'(^|\s)#.*$', '', raw).rstrip()
            if not line.strip():
                continue
            words = line.split()
            if not raw.startswith((' ', '\t')):
                key = words[0]
                current = None
                if key == 'unit':
                    unit.name = words[1]
                elif key == 'namespace':
                    unit.namespace = words[1]
                elif key == 'xmlns':
                    unit.xmlns[words[1]] = words[2]
                elif key == 'accessors':
                    if words[1] not in ('tag', 'capitalised'):
                        fail(path, lineno, 'accessors: tag or capitalised')
                    unit.accessors = words[1]
                elif key == 'writes':
                    if words[1] not in ('always', 'skip-blank'):
                        fail(path, lineno, 'writes: always or skip-blank')
                    unit.writes = words[1]
                elif key == 'root':
                    unit.roots.append(tuple(words[1:5]))
                elif key == 'class':
                    if words[2] not in ('node', 'collection'):
                        fail(path, lineno, 'class kind: node or collection')
                    current = Klass(words[1], words[2], words[3:], lineno)
                    unit.classes.append(current)
                else:
                    fail(path, lineno, f'unknown line "{key}"')
                continue
            if current is None:
                fail(path, lineno, 'property outside a class')
            mods = [w for w in words if w.startswith('ns=') or w in ('skip-blank', 'always')]
            words = [w for w in words if w not in mods]
            ns = next((m[3:] for m in mods if m.startswith('ns=')), None)
            blank = next((m for m in mods if m in ('skip-blank', 'always')), None)
            if ns is not None and ns not in unit.xmlns:
                fail(path, lineno, f'unknown namespace prefix "{ns}"')
            if words[0] == 'writes':
                current.writes = words[1:]
                continue
            tag = words[0]
            if tag.startswith('@') and len(words) == 1:
                current.props.append(Prop(tag[1:], 'attr', blank=blank))
            elif len(words) == 1:
                current.props.append(Prop(tag, 'text', ns=ns, blank=blank))
            elif words[1] == '>' and len(words) == 3:
                current.props.append(Prop(tag, 'group', words[2], ns=ns))
            elif words[1] == '[]' and len(words) in (3, 5):
                listclass = words[4] if len(words) == 5 and words[3] == 'as' else words[2] + 'List'
                current.props.append(Prop(tag, 'list', words[2], listclass, ns=ns))
            elif words[1] == 'texts' and len(words) == 3:
                current.props.append(Prop(tag, 'textlist', None, words[2]))
            elif words[1] == '*' and len(words) == 3:
                if current.kind != 'collection':
                    fail(path, lineno, 'items belong to a collection class')
                kind = 'textitems' if words[2] == 'text' else 'items'
                current.props.append(Prop(tag, kind, None if kind == 'textitems' else words[2]))
            else:
                fail(path, lineno, f'cannot read the property "{line.strip()}"')
    check(path, unit)
    return unit


def check(path, unit):
    if not unit.name:
        sys.exit(f'{path}: no unit line')
    names = {}
    for k in unit.classes:
        if k.name in names:
            fail(path, k.line, f'class {k.name} given twice')
        names[k.name] = k
    for k in unit.classes:
        tags = [p.tag for p in k.props]
        for p in k.props:
            if p.target and p.target not in names:
                fail(path, k.line, f'{k.name}: class {p.target} of "{p.tag}" is not in the table')
        attrs = [p.tag for p in k.props if p.kind == 'attr']
        elems = [p.tag for p in k.props if p.kind != 'attr']
        if len(set(attrs)) != len(attrs) or len(set(elems)) != len(elems):
            fail(path, k.line, f'{k.name}: a tag given twice')
        if k.writes is not None:
            writable = [p.tag for p in k.props if p.kind in ('text', 'attr')]
            if sorted(k.writes) != sorted(writable):
                fail(path, k.line, f'{k.name}: the writes line must name every text and attribute once')
        items = [p for p in k.props if p.kind in ('items', 'textitems')]
        if k.kind == 'collection' and len(items) != 1:
            fail(path, k.line, f'{k.name}: a collection class has exactly one items property')
    for r in unit.roots:
        if r[3] not in names:
            sys.exit(f'{path}: root class {r[3]} is not in the table')


def accessor(unit, tag):
    return tag if unit.accessors == 'tag' else tag[0].upper() + tag[1:]


def field(tag):
    return 'F' + tag[0].upper() + tag[1:]


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def ordered_classes(unit):
    """The classes in unit order: each list class right after its item class."""
    lists = {}
    for k in unit.classes:
        for p in k.props:
            if p.kind == 'list':
                lists.setdefault(p.target, {})[p.listclass] = ('list', p.target, p.tag)
            elif p.kind == 'textlist':
                lists.setdefault(k.name, {})[p.listclass] = ('textlist', None, p.tag)
    seen = set()
    out = []
    for k in unit.classes:
        out.append(('class', k))
        for lc, (kind, item, tag) in lists.get(k.name, {}).items():
            if lc not in seen:
                seen.add(lc)
                out.append((kind, (lc, item, tag)))
    return out


def writes_of(k):
    writable = [p for p in k.props if p.kind in ('text', 'attr')]
    if k.writes is None:
        return writable
    by = {p.tag: p for p in writable}
    return [by[t] for t in k.writes]


def skip_blank(unit, p):
    mode = p.blank or unit.writes
    return mode == 'skip-blank'


def ns_arg(unit, p):
    return cstr(unit.xmlns[p.ns]) if p.ns else 'nullptr'


def header(unit, table_name):
    ns = unit.name
    L = []
    L.append('#pragma once')
    L.append(f'// Generated by nfe/bindings/gerabinding.py from {table_name}: do not edit; change the table.')
    L.append('')
    L.append('#include "nfe/bindings/XMLDoc.h"')
    L.append('')
    L.append(f'namespace {ns} {{')
    L.append('')
    L.append(f'inline constexpr const char* TargetNamespace = {cstr(unit.namespace)};')
    for prefix, uri in unit.xmlns.items():
        L.append(f'inline constexpr const char* Namespace_{prefix} = {cstr(uri)};')
    L.append('')
    order = ordered_classes(unit)
    for kind, obj in order:
        name = obj.name if kind == 'class' else obj[0]
        L.append(f'class {name};')
    L.append('')
    for kind, obj in order:
        name = obj.name if kind == 'class' else obj[0]
        L.append(f'using I{name[1:]} = std::shared_ptr<{name}>;')
    L.append('')
    for kind, obj in order:
        if kind == 'class':
            L += class_decl(unit, obj)
        else:
            L += list_decl(kind, obj)
        L.append('')
    for get, new, tag, cls in unit.roots:
        i = 'I' + cls[1:]
        L.append(f'// The root "{tag}" of a document, in the target namespace.')
        L.append(f'{i} {get}(const IXMLDocument& Doc);')
        if new != '-':
            L.append(f'{i} {new}();')
        L.append(f'// Parses outside text (LoadXMLData) and binds its root with {get}.')
        L.append(f'{i} {get}Data(const QByteArray& Xml, TXMLDocOptions Options = XMLBindingOptions);')
    L.append('')
    L.append(f'}}  // namespace {ns}')
    return '\n'.join(L) + '\n'


def class_decl(unit, k):
    base = 'TXMLNode' if k.kind == 'node' else 'TXMLNodeCollection'
    quoted = ', '.join('"' + t + '"' for t in k.tags)
    L = [f'// {quoted}' if k.tags else '//']
    L.append(f'class {k.name} : public {base} {{')
    L.append(' public:')
    L.append('  static TXMLNode* Create();')
    for p in k.props:
        a = accessor(unit, p.tag)
        if p.kind in ('text', 'attr'):
            L.append(f'  QString Get_{a}();')
        elif p.kind == 'group':
            L.append(f'  I{p.target[1:]} Get_{a}();')
        elif p.kind == 'list':
            L.append(f'  I{p.listclass[1:]} Get_{a}();')
        elif p.kind == 'textlist':
            L.append(f'  I{p.listclass[1:]} Get_{a}();')
        elif p.kind == 'items':
            L.append(f'  I{p.target[1:]} Items(int Index);')
        elif p.kind == 'textitems':
            L.append('  QString Items(int Index);')
    for p in writes_of(k):
        L.append(f'  void Set_{accessor(unit, p.tag)}(const QString& Value);')
    for p in k.props:
        if p.kind == 'items':
            L.append(f'  I{p.target[1:]} Add();')
            L.append(f'  I{p.target[1:]} Insert(int Index);')
        elif p.kind == 'textitems':
            L.append('  IXMLNode Add(const QString& Value);')
            L.append('  IXMLNode Insert(int Index, const QString& Value);')
    if needs_construction(k):
        L.append('')
        L.append(' protected:')
        L.append('  void AfterConstruction() override;')
    fields = [p for p in k.props if p.kind in ('list', 'textlist')]
    if fields:
        L.append('')
        L.append(' private:')
        for p in fields:
            L.append(f'  {p.listclass}* {field(p.tag)} = nullptr;')
    L.append('};')
    return L


def needs_construction(k):
    return k.kind == 'collection' or any(p.kind in ('group', 'list', 'textlist') for p in k.props)


def list_decl(kind, obj):
    lc, item, tag = obj
    L = [f'// The "{tag}" items of the element that holds them']
    L.append(f'class {lc} : public TXMLNodeCollection {{')
    L.append(' public:')
    if kind == 'list':
        i = 'I' + item[1:]
        L.append(f'  {i} Add();')
        L.append(f'  {i} Insert(int Index);')
        L.append(f'  {i} Items(int Index);')
    else:
        L.append('  IXMLNode Add(const QString& Value);')
        L.append('  IXMLNode Insert(int Index, const QString& Value);')
        L.append('  QString Items(int Index);')
    L.append('};')
    return L


def source(unit, table_name):
    ns = unit.name
    L = [f'// Generated by nfe/bindings/gerabinding.py from {table_name}: do not edit; change the table.',
         '',
         f'#include "nfe/bindings/{unit.name}/{unit.name}.h"',
         '',
         f'namespace {ns} {{',
         '']
    for kind, obj in ordered_classes(unit):
        if kind == 'class':
            L += class_body(unit, obj)
        else:
            L += list_body(kind, obj)
        L.append('')
    for get, new, tag, cls in unit.roots:
        i = 'I' + cls[1:]
        L.append(f'{i} {get}(const IXMLDocument& Doc) {{')
        L.append(f'  return XMLCast<{cls}>(Doc->GetDocBinding({cstr(tag)}, &{cls}::Create, TargetNamespace));')
        L.append('}')
        L.append('')
        if new != '-':
            L.append(f'{i} {new}() {{ return {get}(NewXMLDocument(QStringLiteral("1.0"))); }}')
            L.append('')
        L.append(f'{i} {get}Data(const QByteArray& Xml, TXMLDocOptions Options) {{')
        L.append('  IXMLDocument doc = LoadXMLData(Xml);')
        L.append('  doc->SetOptions(Options);')
        L.append(f'  return {get}(doc);')
        L.append('}')
        L.append('')
    L.append(f'}}  // namespace {ns}')
    return '\n'.join(L) + '\n'


def class_body(unit, k):
    n = k.name
    L = [f'TXMLNode* {n}::Create() {{ return new {n}; }}']
    if needs_construction(k):
        L.append('')
        L.append(f'void {n}::AfterConstruction() {{')
        for p in k.props:
            if p.kind in ('group', 'list', 'items'):
                L.append(f'  RegisterChildNode({cstr(p.tag)}, &{p.target}::Create, {ns_arg(unit, p)});')
        for p in k.props:
            if p.kind == 'list':
                L.append(f'  {field(p.tag)} = CreateCollection<{p.listclass}>({cstr(p.tag)}, &XMLItemIs<{p.target}>);')
            elif p.kind == 'textlist':
                L.append(f'  {field(p.tag)} = CreateCollection<{p.listclass}>({cstr(p.tag)}, &XMLItemIsNode);')
            elif p.kind == 'items':
                L.append(f'  SetItemTag({cstr(p.tag)});')
                L.append(f'  SetItemTest(&XMLItemIs<{p.target}>);')
            elif p.kind == 'textitems':
                L.append(f'  SetItemTag({cstr(p.tag)});')
                L.append('  SetItemTest(&XMLItemIsNode);')
        base = 'TXMLNode' if k.kind == 'node' else 'TXMLNodeCollection'
        L.append(f'  {base}::AfterConstruction();')
        L.append('}')
    for p in k.props:
        a = accessor(unit, p.tag)
        if p.kind == 'text':
            L += fn(f'QString {n}::Get_{a}()', f'return ChildText({cstr(p.tag)});')
        elif p.kind == 'attr':
            L += fn(f'QString {n}::Get_{a}()', f'return AttributeText({cstr(p.tag)});')
        elif p.kind == 'group':
            L += fn(f'I{p.target[1:]} {n}::Get_{a}()', f'return ChildGroup<{p.target}>({cstr(p.tag)});')
        elif p.kind in ('list', 'textlist'):
            L += fn(f'I{p.listclass[1:]} {n}::Get_{a}()', f'return Handle({field(p.tag)});')
        elif p.kind == 'items':
            L += fn(f'I{p.target[1:]} {n}::Items(int Index)', f'return Handle(Cast<{p.target}>(ItemNode(Index)));')
            L += fn(f'I{p.target[1:]} {n}::Add()', f'return Handle(Cast<{p.target}>(AddItem(-1)));')
            L += fn(f'I{p.target[1:]} {n}::Insert(int Index)', f'return Handle(Cast<{p.target}>(AddItem(Index)));')
        elif p.kind == 'textitems':
            L += fn(f'QString {n}::Items(int Index)', 'return ItemText(Index);')
            L += fn(f'IXMLNode {n}::Add(const QString& Value)', 'return AddTextItem(-1, Value);')
            L += fn(f'IXMLNode {n}::Insert(int Index, const QString& Value)', 'return AddTextItem(Index, Value);')
    for p in writes_of(k):
        a = accessor(unit, p.tag)
        call = 'SetChildText' if p.kind == 'text' else 'SetAttributeText'
        if skip_blank(unit, p):
            L += [f'void {n}::Set_{a}(const QString& Value) {{', '  if (IsBlank(Value)) return;',
                  f'  {call}({cstr(p.tag)}, Value);', '}']
        else:
            L += fn(f'void {n}::Set_{a}(const QString& Value)', f'{call}({cstr(p.tag)}, Value);')
    return L


def fn(sig, body):
    """A one-statement definition laid out as clang-format lays it out (120 columns)."""
    one = f'{sig} {{ {body} }}'
    return [one] if len(one) <= 120 else [f'{sig} {{', f'  {body}', '}']


def list_body(kind, obj):
    lc, item, tag = obj
    if kind == 'list':
        i = 'I' + item[1:]
        return (fn(f'{i} {lc}::Add()', f'return Handle(Cast<{item}>(AddItem(-1)));') +
                fn(f'{i} {lc}::Insert(int Index)', f'return Handle(Cast<{item}>(AddItem(Index)));') +
                fn(f'{i} {lc}::Items(int Index)', f'return Handle(Cast<{item}>(ItemNode(Index)));'))
    return (fn(f'IXMLNode {lc}::Add(const QString& Value)', 'return AddTextItem(-1, Value);') +
            fn(f'IXMLNode {lc}::Insert(int Index, const QString& Value)', 'return AddTextItem(Index, Value);') +
            fn(f'QString {lc}::Items(int Index)', 'return ItemNodeValueText(Index);'))


def write(table, outdir):
    unit = parse(table)
    os.makedirs(outdir, exist_ok=True)
    table_name = os.path.basename(table)
    names = []
    for name, text in ((unit.name + '.h', header(unit, table_name)), (unit.name + '.cpp', source(unit, table_name))):
        path = os.path.join(outdir, name)
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if old != text:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        names.append(name)
    return names


def check_sources(table, folder):
    """Regenerates into a temporary folder and compares with the committed sources."""
    import difflib
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        differ = False
        for name in write(table, tmp):
            new = open(os.path.join(tmp, name), encoding='utf-8').read().splitlines(keepends=True)
            path = os.path.join(folder, name)
            old = open(path, encoding='utf-8').read().splitlines(keepends=True) if os.path.exists(path) else []
            if new != old:
                differ = True
                sys.stdout.writelines(difflib.unified_diff(old, new, path, name + ' (from the table)', n=1))
        if differ:
            sys.exit(f'{folder}: the committed sources differ from {table}; run the target gera_bindings')
        print(f'{folder}: the committed sources match {table}')


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == '--check':
        check_sources(args[1], args[2])
    elif len(args) == 2:
        write(args[0], args[1])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
