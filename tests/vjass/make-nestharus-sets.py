#!/usr/bin/env python3
"""Derives the closed vJass programs of the nestharus corpus: nestharus-sets.json.

    tests/vjass/make-nestharus-sets.py [--corpus DIR] [--map-reader PROGRAM] [--out FILE] [--check]

The corpus folder (default ../shared/corpus from the checkout) holds about 250
vJass sources of one author's libraries, systems and demos, and map archives
made of them. A source alone rarely checks: a library needs the libraries it
requires, a demo the systems it shows. This script reads every `.j` file below
vjass/nestharus/ and writes, for each system (each source that is not left
out), the set of files that together form a program the vJass compiler
accepts:

1. Survey. Each file is scanned as the compiler reads it: `//` and nested
   `/* */` comments (whose line breaks do not end a line, so a library header
   may run over many comment lines), strings and rawcodes, directives at the
   start of a line (`//! textmacro` ... `//! endtextmacro`, `runtextmacro
   [optional]`, `import`, `externalblock`, `novjass`, `zinc`, `inject`, the
   Lua lines `//! i`), text macro runs expanded with their arguments. The
   outline gives the libraries (`library`/`library_once`, `initializer`, the
   requirements after `requires`/`needs`/`uses`, commas or not, `optional`),
   scopes, structs, modules, interfaces, the names each file declares and the
   names its code uses.

2. Sets. For each root file the set grows by what its files need: each
   non-optional requirement, each library whose name (a struct, module,
   function, global) the code uses without requiring it (the compiler places
   such a library by the order of the files, so it must be there and come
   first), the file that defines each text macro run (unless `optional`), and
   each file an `//! import` names (found next to the importer, else in the
   nearest folder above it that holds the path: the map's folder the author
   compiled from, given to the checker as an import path). Where several files
   define a library, the set takes the one already in it, else the file
   nearest to the root (fewest folder steps), then nearest to the file that
   needs it, then the highest version in the header (`vX.Y.Z.W`), then the
   path; each choice with its alternatives is recorded. Optional requirements
   are left out: their `static if LIBRARY_...` branches are not taken; an
   optional macro run expands where a file of the set defines it. The files
   are listed in an order the compiler accepts: each after what it needs, the
   root last; imported files are not listed (the import brings them) but
   recorded.

3. Left out, with the reason: sources that run Lua object generators
   (`//! externalblock`, `//! i`, runs of `LUA_...` macros) or use the
   constants they make, files reached through an import (their importer's
   set covers them) and copies of them, byte-identical copies of another
   source (one set covers all), files of text macros only (checked where
   they run), a struct's body without the struct, empty files, and sets that
   need a library, macro or import the corpus does not have, call a function
   no file of the set declares, or hold two files that define one library.
   A whole map script (`main` and `config`) is a set by itself and lends
   nothing to the others.

4. Maps. Each `.w3x`/`.w3m` archive's triggers (war3map.wct, read by
   torvane-map-reader --triggers when --map-reader is given) are the program
   that compiled into its war3map.j: recorded as a set by archive and
   trigger names, each trigger paired with the corpus source of the same
   text where there is one, or else the corpus file nearest to each of its
   libraries. A trigger's import is looked up in the map's folder, the map's
   import path; a map whose imports the corpus cannot meet is left out.
   Without --map-reader the maps of the present manifest are kept.

5. Mutations. For a sample of the sets, one name in the root file is changed
   (a required library in the header, a static method called through its
   struct or thistype, a member read through this or thistype), and its place
   (line, column, byte offset) and the one diagnostic the checker must then
   give there are recorded.

The output is deterministic: files are read in sorted order, every choice is
ordered, and nothing depends on time or on the machine.
"""

import argparse
import difflib
import hashlib
import json
import os
import re
import struct
import subprocess
import sys
from pathlib import Path, PurePosixPath

HERE = Path(__file__).resolve().parent
CHECKOUT = HERE.parent.parent

# ---------------------------------------------------------------------------
# Scanning

WORD = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
NUMBER = re.compile(r'\$[0-9A-Fa-f]+|0[xX][0-9A-Fa-f]+|[0-9]+(\.[0-9]*)?|\.[0-9]+')
VERSION = re.compile(r'v(\d+)\.(\d+)\.(\d+)\.(\d+)')

# Directives that open a block the compiler takes raw, and the line that ends each.
RAW_BLOCKS = {
    'novjass': 'endnovjass',
    'zinc': 'endzinc',
    'externalblock': 'endexternalblock',
    'inject': 'endinject',
}

MACRO_DEPTH = 32

BLOCK_ENDS = {'end' + kind: kind for kind in (
    'library', 'scope', 'struct', 'module', 'interface', 'function', 'method', 'globals')}


class Token:
    __slots__ = ('kind', 'text', 'at', 'line', 'col', 'macro', 'extra')

    def __init__(self, kind, text, at, line, col, macro=None, extra=None):
        self.kind = kind        # 'w' word, 'n' number, 's' string, 'r' rawcode, 'p' punctuation,
                                # 'nl' end of a line, 'run' macro run, 'import'
        self.text = text
        self.at = at            # byte offset in the file (of the run, inside an expansion)
        self.line = line        # 1-based
        self.col = col          # 1-based, in bytes
        self.macro = macro      # name of the macro whose expansion holds the token
        self.extra = extra


class Scan:
    """What the lexer found in one text, besides its tokens."""

    def __init__(self):
        self.tokens = []
        self.macros = []        # (name, params, body, body_at, line, once)
        self.directives = {}    # directive word: count
        self.lua_lines = 0      # //! i lines
        self.raw_blocks = []    # (kind, line, end_line or None)
        self.deep_comments = []  # lines where a /* opens inside another
        self.unterminated = []  # (what, line)
        self.string_breaks = []  # lines of strings that hold a line break
        self.notes = []         # (line, text) directives out of place


def lex(text, line0=1, macro=None, at0=None):
    """Tokens of text. Offsets are bytes of the file (latin-1 text); inside a
    macro expansion every token carries the run's offset, line and column."""
    scan = Scan()
    toks = scan.tokens
    n = len(text)
    i = 0
    line = line0
    line_start = 0
    depth = 0

    def here(pos):
        if at0 is not None:
            return at0[0], at0[1], at0[2]
        return pos, line, pos - line_start + 1

    def push(kind, s, pos, extra=None):
        a, l, c = here(pos)
        toks.append(Token(kind, s, a, l, c, macro, extra))

    at_line_start = True
    while i < n:
        ch = text[i]
        if ch == '\n' or ch == '\r':
            if depth == 0:
                push('nl', '\n', i)
            if ch == '\r' and i + 1 < n and text[i + 1] == '\n':
                i += 1
            i += 1
            line += 1
            line_start = i
            at_line_start = True
            continue
        if depth > 0:
            if text.startswith('*/', i):
                depth -= 1
                i += 2
            elif text.startswith('/*', i):
                depth += 1
                scan.deep_comments.append(line)
                i += 2
            else:
                i += 1
            continue
        if ch in ' \t':
            i += 1
            continue
        if ch == '/' and text.startswith('//!', i) and at_line_start:
            end = i
            while end < n and text[end] not in '\r\n':
                end += 1
            body = text[i + 3:end]
            i, line, line_start = directive(text, scan, body, i, end, line, line_start, push, macro)
            at_line_start = False
            continue
        at_line_start = False
        if text.startswith('//', i):
            while i < n and text[i] not in '\r\n':
                i += 1
            continue
        if text.startswith('/*', i):
            depth = 1
            i += 2
            continue
        if ch == '"':
            j = i + 1
            start_line = line
            while j < n and text[j] != '"':
                if text[j] == '\\':
                    j += 1
                elif text[j] in '\r\n':
                    if not (text[j] == '\r' and j + 1 < n and text[j + 1] == '\n'):
                        line += 1
                        line_start = j + 1
                    if start_line not in scan.string_breaks:
                        scan.string_breaks.append(start_line)
                j += 1
            a, l, c = here(i)
            toks.append(Token('s', text[i:j + 1], a, start_line if at0 is None else l, c, macro))
            i = j + 1
            continue
        if ch == "'":
            j = i + 1
            while j < n and text[j] != "'" and text[j] not in '\r\n':
                if text[j] == '\\':
                    j += 1
                j += 1
            push('r', text[i:j + 1], i)
            i = j + 1
            continue
        m = WORD.match(text, i)
        if m:
            push('w', m.group(), i)
            i = m.end()
            continue
        m = NUMBER.match(text, i)
        if m and m.end() > i:
            push('n', m.group(), i)
            i = m.end()
            continue
        push('p', ch, i)
        i += 1
    if depth > 0:
        scan.unterminated.append(('/*', line))
    return scan


ARG = r'"(?:[^"\\]|\\.)*"'
# A run's arguments are strings; a line comment may follow the closing parenthesis.
RUN = re.compile(r'\s*runtextmacro\s+(optional\s+)?([A-Za-z_][A-Za-z0-9_]*)\s*\(\s*((?:%s\s*(?:,\s*%s\s*)*)?)\)\s*(?://.*)?$'
                 % (ARG, ARG))
IMPORT = re.compile(r'\s*import\s+(?:(vjass|zinc|comment)\s+)?"([^"]*)"')
TEXTMACRO = re.compile(r'\s*(textmacro|textmacro_once)\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+takes\s+(.*?))?\s*$')


def directive(text, scan, body, start, end, line, line_start, push, macro):
    """Handles the directive line text[start:end]; returns where scanning goes on."""
    word = re.match(r'\s*([A-Za-z_]+)', body)
    word = word.group(1) if word else ''
    scan.directives[word] = scan.directives.get(word, 0) + 1
    nxt = end

    def skip_to(end_word):
        # The block runs to the line that starts with //! end_word.
        nonlocal line, line_start
        pos = end
        while pos < len(text):
            if text[pos] == '\r' and pos + 1 < len(text) and text[pos + 1] == '\n':
                pos += 1
            if text[pos] in '\r\n':
                pos += 1
                line += 1
                line_start = pos
                m = re.match(r'[ \t]*//!\s*' + end_word + r'\b', text[pos:pos + 80])
                if m:
                    stop = pos
                    while stop < len(text) and text[stop] not in '\r\n':
                        stop += 1
                    return pos, stop
                continue
            pos += 1
        return None, len(text)

    if word in ('textmacro', 'textmacro_once'):
        m = TEXTMACRO.match(body)
        name = m.group(2) if m else None
        params = [p.strip() for p in m.group(3).split(',')] if m and m.group(3) else []
        first_line = line
        body_start = end + 1 if end < len(text) else end
        if text[end:end + 2] == '\r\n':
            body_start = end + 2
        close, stop = skip_to('endtextmacro')
        if close is None:
            scan.unterminated.append(('textmacro', first_line))
            close = stop
        if name:
            scan.macros.append((name, params, text[body_start:close], body_start, first_line,
                                word == 'textmacro_once'))
        nxt = stop
    elif word in RAW_BLOCKS:
        first_line = line
        close, stop = skip_to(RAW_BLOCKS[word])
        scan.raw_blocks.append((word, first_line, None if close is None else line))
        if close is None:
            scan.unterminated.append((word, first_line))
        if word == 'externalblock':
            scan.lua_lines += len(re.findall(r'(?m)^[ \t]*//!\s*i\b', text[end:stop]))
        nxt = stop
    elif word == 'runtextmacro':
        m = RUN.match(body)
        if m:
            args = [a[1:-1] for a in re.findall(ARG, m.group(3))]
            name_at = start + 3 + m.start(2)
            push('run', m.group(2), start, {'optional': bool(m.group(1)), 'args': args,
                                             'name_at': name_at})
        else:
            scan.notes.append((line, 'runtextmacro without a name and arguments'))
    elif word == 'import':
        m = IMPORT.match(body)
        if m:
            push('import', m.group(2), start, {'kind': m.group(1) or 'vjass'})
        else:
            scan.notes.append((line, 'import without a file name in quotes'))
    elif word == 'i':
        scan.lua_lines += 1
    elif word in ('endtextmacro', 'endnovjass', 'endzinc', 'endexternalblock', 'endinject'):
        scan.notes.append((line, '//! %s ends no block' % word))
    push('nl', '\n', end)
    return nxt, line, line_start


# ---------------------------------------------------------------------------
# Outline

DECL_MODIFIERS = {'private', 'public', 'static', 'stub', 'constant', 'readonly', 'delegate',
                  'debug', 'optional'}
KEYWORDS = set('''
and array call constant debug else elseif endfunction endglobals endif endloop exitwhen
extends false function globals if local loop native not nothing null or returns return set
takes then true type code handle integer real boolean string
library library_once endlibrary scope endscope struct endstruct module endmodule interface
endinterface method endmethod static private public readonly stub delegate implement optional
requires needs uses initializer thistype this super operator keyword hook key defaults
execute evaluate exists name typeid getType allocate deallocate create destroy onDestroy onInit
'''.split())


class Library:
    def __init__(self, name, once, tok):
        self.name = name
        self.once = once
        self.line = tok.line
        self.col = tok.col
        self.at = tok.at
        self.in_macro = tok.macro
        self.initializer = None
        self.requires = []      # dicts: name, optional, line, col, at, word
        self.version = None


class Outline:
    def __init__(self):
        self.libraries = []
        self.scopes = []
        self.structs = {}       # name: dict(members, methods, static, delegate, modules, line)
        self.modules = set()
        self.exports = {}       # exported name: library name (None outside a library)
        self.declared = set()   # every name the file declares, whatever its kind
        self.uses = {}          # used name: first token
        self.calls = {}         # (name called or cast in a body outside static ifs, its
                                # module or None): first token
        self.runs = []          # (name, optional, token, resolved file or None)
        self.implements = []    # (module, optional, token)
        self.features = {}      # construct: count
        self.member_accesses = []  # candidates for mutations, see outline()
        self.method_calls = []
        self.notes = []
        self.fragment = None    # the line of a struct's member outside any struct


def count(o, what, k=1):
    o.features[what] = o.features.get(what, 0) + k


def expand(tokens, macros_of, depth, o, missing):
    """Replaces the run tokens by the tokens of their expansions."""
    out = []
    for t in tokens:
        if t.kind != 'run':
            out.append(t)
            continue
        macro = macros_of(t.text, t.extra['optional'])
        o.runs.append((t.text, t.extra['optional'], t, macro[6] if macro else None))
        if not macro:
            if not t.extra['optional']:
                missing.append(t)
            continue
        if depth >= MACRO_DEPTH:
            o.notes.append('macro runs nested too deep at line %d' % t.line)
            continue
        name, params, body = macro[0], macro[1], macro[2]
        args = t.extra['args']
        for p, a in zip(params, args):
            body = body.replace('$' + p + '$', a)
        inner = lex(body, macro=name, at0=(t.at, t.line, t.col))
        count(o, 'text macro expansions')
        out.extend(expand(inner.tokens, macros_of, depth + 1, o, missing))
        out.append(Token('nl', '\n', t.at, t.line, t.col, name))
    return out


def lines_of(tokens):
    line = []
    for t in tokens:
        if t.kind == 'nl':
            if line:
                yield line
            line = []
        else:
            line.append(t)
    if line:
        yield line


def outline(tokens):
    """The block structure, declarations and uses of a file's tokens (macros expanded)."""
    o = Outline()
    stack = []              # ('library', Library) ('scope', name) ('struct', name) ...
    ifs = []                # 'static' or 'if', innermost last
    lib = None

    def close(kind, tok):
        # A block end closes its block and what is open inside it; one
        # without its block (a module may end a method another one opened)
        # closes nothing.
        if not any(k == kind for k, _ in stack):
            o.notes.append('end%s without %s at line %d' % (kind, kind, tok.line))
            return
        while stack[-1][0] != kind:
            stack.pop()
        stack.pop()

    def in_body():
        return any(k in ('function', 'method') for k, _ in stack)

    def struct_name():
        for k, v in reversed(stack):
            if k == 'struct':
                return v
        return None

    def export(name, private, public):
        o.declared.add(name)
        if private or any(k in ('function', 'method', 'struct', 'module', 'interface') for k, _ in stack):
            return
        scopes = [v for k, v in stack if k == 'scope']
        if scopes:
            if public:
                o.exports[scopes[-1] + '_' + name] = lib.name if lib else None
            return
        if lib and public:
            name = lib.name + '_' + name
        o.exports[name] = lib.name if lib else None

    def note_uses(words, start=0):
        for k in range(start, len(words)):
            t = words[k]
            if t.kind != 'w' or t.text in KEYWORDS:
                continue
            if k > 0 and words[k - 1].kind == 'p' and words[k - 1].text == '.':
                continue
            o.uses.setdefault(t.text, t)
            if k + 1 < len(words) and words[k + 1].text == '(' and in_body() and 'static' not in ifs:
                module = next((v for kind, v in stack if kind == 'module'), None)
                o.calls.setdefault((t.text, module), t)

    for ln in lines_of(tokens):
        ln = [t for t in ln if t.kind != 'import']
        if not ln:
            continue
        words = [t.text for t in ln]
        k = 0
        private = public = False
        while k < len(words) and ln[k].kind == 'w' and words[k] in DECL_MODIFIERS and not (
                words[k] == 'static' and k + 1 < len(words) and words[k + 1] == 'if'):
            private |= words[k] == 'private'
            public |= words[k] == 'public'
            if words[k] in ('stub', 'delegate', 'readonly'):
                count(o, words[k])
            k += 1
        head = words[k] if k < len(words) else ''
        rest = ln[k + 1:]
        top = stack[-1][0] if stack else None
        debug_line = 'debug' in words[:k]
        if head in ('method', 'implement') and o.fragment is None and not any(
                kind in ('struct', 'module', 'interface') for kind, _ in stack):
            o.fragment = ln[k].line
        if head == 'endif':
            if ifs:
                ifs.pop()
            continue
        if head in BLOCK_ENDS:
            close(BLOCK_ENDS[head], ln[k])
            if head == 'endlibrary':
                lib = None
            continue
        if head == 'if':
            ifs.append('if')

        if head in ('library', 'library_once') and not in_body():
            if lib:
                o.notes.append('library %s inside library %s at line %d' % (
                    rest[0].text if rest else '?', lib.name, ln[k].line))
            name = rest[0].text if rest and rest[0].kind == 'w' else '?'
            lib = Library(name, head == 'library_once', rest[0] if rest else ln[k])
            if head == 'library_once':
                count(o, 'library_once')
            mode = None
            optional = False
            for t in rest[1:]:
                if t.kind == 'p' and t.text == ',':
                    continue
                if t.kind != 'w':
                    o.notes.append('unexpected %r in the header of library %s at line %d' % (
                        t.text, name, t.line))
                    continue
                if t.text == 'initializer':
                    mode = 'init'
                elif t.text in ('requires', 'needs', 'uses'):
                    mode = t.text
                    count(o, 'requirement word ' + t.text)
                elif t.text == 'optional' and mode not in (None, 'init'):
                    optional = True
                elif mode == 'init':
                    lib.initializer = t.text
                    mode = None
                elif mode:
                    lib.requires.append({'name': t.text, 'optional': optional, 'line': t.line,
                                         'col': t.col, 'at': t.at, 'word': mode,
                                         'in_macro': t.macro})
                    optional = False
            if sum(1 for t in rest if t.kind == 'w' and t.text in ('requires', 'needs', 'uses')) > 1:
                count(o, 'requirement word repeated')
            if rest and len({t.line for t in rest}) > 1:
                count(o, 'library headers over several lines')
            if rest and lib.requires and not any(t.text == ',' for t in rest) and len(lib.requires) > 1:
                count(o, 'requirements without commas')
            o.libraries.append(lib)
            stack.append(('library', lib.name))
            continue
        if head == 'scope' and not in_body():
            name = rest[0].text if rest else '?'
            o.scopes.append(name)
            stack.append(('scope', name))
            continue
        if head == 'struct' and not in_body():
            name = rest[0].text if rest else '?'
            export(name, private, public)
            extends = None
            for j, t in enumerate(rest):
                if t.text == 'extends' and j + 1 < len(rest):
                    extends = rest[j + 1].text
            if extends == 'array':
                count(o, 'struct extends array')
            elif extends:
                count(o, 'struct extends a struct or an interface')
                o.uses.setdefault(extends, rest[2])
            o.structs.setdefault(name, {'members': set(), 'methods': set(), 'static': set(),
                                        'delegate': False, 'modules': [], 'extends': extends,
                                        'line': ln[k].line, 'private': private})
            count(o, 'struct')
            stack.append(('struct', name))
            continue
        if head in ('module', 'interface') and not in_body():
            name = rest[0].text if rest else '?'
            if head == 'module':
                o.modules.add(name)
            export(name, private, public)
            count(o, head)
            stack.append((head, name))
            continue
        if head == 'implement':
            opt = bool(rest) and rest[0].text == 'optional'
            name_tok = rest[1] if opt and len(rest) > 1 else (rest[0] if rest else None)
            if name_tok:
                o.implements.append((name_tok.text, opt, name_tok))
                s = struct_name()
                if s and top == 'struct':
                    o.structs[s]['modules'].append(name_tok.text)
            count(o, 'implement optional' if opt else 'implement')
            continue
        if head == 'function' and not in_body():
            if rest and rest[0].text == 'interface':
                name = rest[1].text if len(rest) > 1 else '?'
                export(name, private, public)
                count(o, 'function interface')
                note_uses(rest, 2)
                continue
            name = rest[0].text if rest else '?'
            export(name, private, public)
            for j, t in enumerate(rest):
                if j >= 2 and t.kind == 'w' and rest[j - 1].kind == 'w' and rest[j - 1].text not in (
                        'takes', 'returns'):
                    o.declared.add(t.text)
            note_uses(rest, 1)
            stack.append(('function', name))
            continue
        if head == 'method' and not in_body():
            is_static = 'static' in words[:k]
            name = rest[0].text if rest else '?'
            operator = name == 'operator'
            if operator:
                count(o, 'method operator')
                name = ''.join(t.text for t in rest[1:]).split('takes')[0]
            s = struct_name()
            if s and top == 'struct':
                o.structs[s]['methods'].add(name)
                if is_static:
                    o.structs[s]['static'].add(name)
            o.declared.add(name)
            count(o, 'static method' if is_static else 'method')
            note_uses(rest, 1)
            stack.append(('method', (name, is_static, top == 'struct', operator)))
            continue
        if head == 'globals':
            stack.append(('globals', None))
            continue
        if head == 'native':
            name = rest[0].text if rest else '?'
            export(name, private, public)
            count(o, 'native')
            continue
        if head == 'type' and not in_body():
            name = rest[0].text if rest else '?'
            export(name, private, public)
            if any(t.text == 'array' for t in rest):
                count(o, 'dynamic array type')
            continue
        if head == 'hook':
            count(o, 'hook')
            note_uses(rest)
            continue
        if head == 'keyword':
            count(o, 'keyword')
            if rest:
                o.declared.add(rest[0].text)
            continue
        if head == 'static' and k + 1 < len(words) and words[k + 1] == 'if':
            count(o, 'static if')
            ifs.append('static')
            note_uses(rest, 1)
            continue
        if head == 'local':
            if len(rest) >= 2:
                j = 2 if rest[1].text == 'array' else 1
                if j < len(rest):
                    o.declared.add(rest[j].text)
                o.uses.setdefault(rest[0].text, rest[0])
                note_uses(rest, j + 1)
            continue
        # Declarations inside globals and structs: [modifiers] TYPE [array] NAME [= ...] [...]
        if top in ('globals', 'struct', 'module', 'interface') and ln[k].kind == 'w':
            j = k + 1
            if j < len(ln) and ln[j].text == 'array':
                j += 1
            if j < len(ln) and ln[j].kind == 'w':
                name = ln[j].text
                if top == 'globals':
                    export(name, private, public)
                    if words[k] == 'key':
                        count(o, 'key')
                else:
                    o.declared.add(name)
                    s = struct_name()
                    if s and top == 'struct':
                        o.structs[s]['members'].add(name)
                        if 'static' in words[:k]:
                            o.structs[s]['static'].add(name)
                        if 'delegate' in words[:k]:
                            o.structs[s]['delegate'] = True
                o.uses.setdefault(ln[k].text, ln[k])
                note_uses(ln, j + 1)
                continue
        note_uses(ln, k)
        if in_body() and not debug_line and 'static' not in ifs:
            collect_mutation_candidates(o, ln, stack, struct_name())
    return o


def collect_mutation_candidates(o, ln, stack, struct):
    """Places where one name can be changed with one sure consequence: lines
    of ordinary methods and functions, outside modules (checked once per
    struct that implements them), macro expansions, static ifs (whose other
    branch is not checked) and debug lines. A name after another dot is left
    alone: its type is not known here."""
    if any(k in ('module', 'interface') for k, _ in stack) or any(t.macro for t in ln):
        return
    method = next((v for k, v in reversed(stack) if k == 'method'), None)
    if method and (not method[2] or method[3]):
        return
    for j in range(len(ln) - 1):
        dot, b = ln[j], ln[j + 1]
        # The implicit this: a dot where no value stands before it.
        if dot.text == '.' and b.kind == 'w' and struct and method and not method[1] and j > 0 and \
                ln[j - 1].kind == 'p' and ln[j - 1].text in '(,=+-*/<>' and \
                (j + 2 >= len(ln) or ln[j + 2].text not in ('(', '.', '[')):
            o.member_accesses.append((struct, b, False))
    for j in range(len(ln) - 2):
        a, dot, b = ln[j], ln[j + 1], ln[j + 2]
        if a.kind != 'w' or dot.text != '.' or b.kind != 'w':
            continue
        if j > 0 and ln[j - 1].text == '.':
            continue
        follows = ln[j + 3].text if j + 3 < len(ln) else ''
        if follows in ('.', '['):
            continue
        if a.text == 'thistype' and struct and follows != '(':
            o.member_accesses.append((struct, b, True))
        elif a.text == 'this' and struct and method and follows != '(':
            o.member_accesses.append((struct, b, False))
        elif a.text == 'thistype' and struct and follows == '(':
            o.method_calls.append((struct, b))
        elif follows == '(':
            o.method_calls.append((a.text, b))


# ---------------------------------------------------------------------------
# The corpus

class Source:
    def __init__(self, rel, data):
        self.rel = rel                  # path below vjass/nestharus, POSIX
        self.data = data
        self.text = data.decode('latin-1')
        self.sha = hashlib.sha1(data).hexdigest()
        self.scan = lex(self.text)
        self.outline = None
        self.missing_macros = []
        self.imports = []               # (resolved rel or None, written path, folder found in)

    @property
    def folder(self):
        return PurePosixPath(self.rel).parent


def steps(a, b):
    """Folder steps from the folder of a to the folder of b."""
    pa, pb = PurePosixPath(a).parent.parts, PurePosixPath(b).parent.parts
    common = 0
    for x, y in zip(pa, pb):
        if x != y:
            break
        common += 1
    return len(pa) + len(pb) - 2 * common


def version_of(src, lib):
    line = src.text.splitlines()[lib.line - 1] if lib.line - 1 < len(src.text.splitlines()) else ''
    m = VERSION.search(line)
    return tuple(int(x) for x in m.groups()) if m else None


def std_names(corpus):
    names = set()
    for f in ('std/common.j', 'std/Blizzard.j'):
        p = corpus / f
        if p.exists():
            for m in re.finditer(r'(?m)^\s*(?:constant\s+)?(?:native|function)\s+(\w+)|^\s*(?:constant\s+)?\w+\s+(?:array\s+)?(\w+)\s*(?:=|$)|^\s*type\s+(\w+)',
                                 p.read_text('latin-1')):
                names.update(x for x in m.groups() if x)
    return names


class Corpus:
    def __init__(self, root, std):
        self.root = root
        self.std = std
        self.sources = {}
        self.outlines = {}              # (rel, files present): outline with their macros
        self.map_libraries = {}         # library name: ['MAP: TRIGGER'], from the maps' triggers
        for p in sorted(root.rglob('*.j'), key=lambda q: q.relative_to(root).as_posix()):
            rel = p.relative_to(root).as_posix()
            self.sources[rel] = Source(rel, p.read_bytes())
        self.macro_defs = {}            # name: [(rel, macro)]
        for rel, s in self.sources.items():
            for m in s.scan.macros:
                self.macro_defs.setdefault(m[0], []).append((rel, m))
        # main and config outside a library: a map script, a program by itself.
        self.whole_programs = {rel for rel, s in self.sources.items()
                               if re.search(r'(?m)^\s*function\s+main\s+takes', s.text)
                               and re.search(r'(?m)^\s*function\s+config\s+takes', s.text)}
        for s in self.sources.values():
            self.resolve_imports(s)
            self.outline(s)
        self.providers = {}             # library name: [rel]
        for rel, s in self.sources.items():
            for lib in s.outline.libraries:
                lib.version = version_of(s, lib)
                if rel not in self.providers.setdefault(lib.name, []):
                    self.providers[lib.name].append(rel)
        self.exporters = {}             # exported name: [(rel, library)]
        for rel, s in self.sources.items():
            if self.whole_program(s):
                continue
            for name, libname in s.outline.exports.items():
                if libname and name not in self.std:
                    self.exporters.setdefault(name, []).append((rel, libname))
        self.module_exporters = {}      # module name: [(rel, library)]
        for rel, s in self.sources.items():
            for name in sorted(s.outline.modules):
                libname = s.outline.exports.get(name)
                if libname and not self.whole_program(s):
                    self.module_exporters.setdefault(name, []).append((rel, libname))
        # A copy of a file that is imported is a part too, wherever it lies.
        self.imported_by = {}
        imported_texts = {}
        for rel, s in self.sources.items():
            for target, _, _, _ in s.imports:
                if target:
                    self.imported_by.setdefault(target, []).append(rel)
                    imported_texts.setdefault(self.sources[target].sha, target)
        self.copy_of_part = {rel: imported_texts[s.sha] for rel, s in self.sources.items()
                             if s.sha in imported_texts and rel not in self.imported_by}
        # Names the Lua object generators give the objects they make: the
        # generator writes them as JASS constants for the map.
        self.generated = {}
        for rel, s in self.sources.items():
            for m in re.finditer(r'getvarobject\([^,]*,[^,]*,\s*"(\w+)"(?:\s*\.\.\s*"(\w+)")?', s.text):
                self.generated.setdefault(m.group(1) + (m.group(2) or ''), rel)

    def in_maps(self, library):
        """Where the maps' triggers hold a library, for the reasons."""
        where = self.map_libraries.get(library)
        if not where:
            return ''
        more = ' and %d more' % (len(where) - 3) if len(where) > 3 else ''
        return ' (it is in the triggers of %s%s)' % ('; '.join(where[:3]), more)

    def whole_program(self, s):
        return s.rel in self.whole_programs

    def find_import(self, folder, written, more):
        """The corpus file an import names, looked up in folder, then in the
        folders more: (path, the folder it was found in), or None. A run of
        backslashes is one separator."""
        parts = [p for p in re.split(r'[\\/]+', written) if p and p != '.']
        for base in [folder] + list(more):
            cand = PurePosixPath(os.path.normpath(str(base.joinpath(*parts)))).as_posix()
            if cand in self.sources:
                return cand, base.as_posix()
        return None

    def resolve_imports(self, s):
        for t in s.scan.tokens:
            if t.kind != 'import':
                continue
            # Next to the importer, then the folders above it: the map's
            # folder the author compiled from is one of them.
            found = self.find_import(s.folder, t.text, s.folder.parents)
            s.imports.append((found[0] if found else None, t.text, found[1] if found else None, t))

    def macro_for(self, s, name, optional, present=frozenset()):
        """The definition a run in s expands: its own file's, else the nearest.
        An optional run expands its own file's or one of the files present
        (the program's); the others come with optional libraries, which the
        sets leave out."""
        defs = self.macro_defs.get(name, [])
        own = [d for d in defs if d[0] == s.rel]
        if own:
            return own[0][1] + (s.rel,)
        if optional:
            defs = [d for d in defs if d[0] in present]
        # A whole map script lends nothing: it cannot be part of another program.
        defs = [d for d in defs if d[0] not in self.whole_programs]
        if not defs:
            return None
        best = min(defs, key=lambda d: (steps(s.rel, d[0]), d[0]))
        return best[1] + (best[0],)

    def outline(self, s, present=frozenset()):
        missing = []
        runs = Outline()
        toks = expand(s.scan.tokens, lambda n, opt: self.macro_for(s, n, opt, present), 0, runs,
                      missing)
        o = outline(toks)
        o.runs = runs.runs
        o.features.update({k: v for k, v in runs.features.items()})
        o.notes += runs.notes
        o.missing = missing
        if not present:
            s.outline = o
            s.missing_macros = missing
        return o

    def outline_in(self, rel, present):
        """The outline of rel in a program of the files present: its optional
        macro runs expand where a file present defines them."""
        s = self.sources[rel]
        wanted = frozenset(d for name, optional, _, _ in s.outline.runs if optional
                           for d, _ in self.macro_defs.get(name, []) if d in present and d != rel)
        if not wanted:
            return s.outline
        key = (rel, wanted)
        if key not in self.outlines:
            self.outlines[key] = self.outline(s, wanted)
        return self.outlines[key]


# ---------------------------------------------------------------------------
# Sets

def lua_reason(s):
    kinds = [b[0] for b in s.scan.raw_blocks]
    if 'externalblock' in kinds or s.scan.lua_lines:
        luamacros = sorted({r[0] for r in s.outline.runs if r[0].startswith('LUA_')})
        return ('runs an object-data generator in Lua at compile time (%s%s%d Lua lines)' % (
            '//! externalblock, ', 'runs of %s, ' % ', '.join(luamacros) if luamacros else '',
            s.scan.lua_lines))
    return None


class SetBuilder:
    def __init__(self, corpus):
        self.c = corpus

    def build(self, root):
        """The set of root: grown until the optional macro runs that its own
        files define add nothing more."""
        present = frozenset()
        for _ in range(8):
            b = self.grow(root, present)
            files = frozenset(b['files'] + b['imported'])
            if all(self.c.outline_in(f, files) is self.c.outline_in(f, present) for f in files):
                break
            present = files
        return b

    def grow(self, root, present):
        c = self.c
        files = [root]                  # in the order they joined
        imported = []
        chosen = {}                     # library name: rel
        choices = []
        needs = {}                      # rel: set of rels it needs (for the order)
        problems = []
        optional_left = []
        unrequired = []
        macro_files = []
        import_paths = []
        libs_in = {}                    # library name: rel (all files in the set, imported too)

        def provides(rel):
            return [l for l in c.sources[rel].outline.libraries]

        def add_libs(rel):
            for l in provides(rel):
                if l.name in libs_in and libs_in[l.name] != rel and not l.once:
                    other = c.sources[libs_in[l.name]].outline.libraries
                    if not any(o.name == l.name and o.once for o in other):
                        problems.append('library %s is defined in both %s and %s' % (
                            l.name, libs_in[l.name], rel))
                libs_in.setdefault(l.name, rel)

        add_libs(root)
        queue = [root]
        k = 0
        while k < len(queue):
            rel = queue[k]
            k += 1
            s = c.sources[rel]
            o = c.outline_in(rel, present)
            needs.setdefault(rel, set())
            # Imports first: what they bring is in the program wherever they stand.
            for target, written, base, tok in s.imports:
                if target is None:
                    problems.append('%s imports "%s", which is in no folder of the corpus' % (rel, written))
                    continue
                if base != s.folder.as_posix() and base not in import_paths:
                    import_paths.append(base)
                if target not in files and target not in imported:
                    imported.append(target)
                    add_libs(target)
                    queue.append(target)
            own_reqs = set()
            for lib in o.libraries:
                for req in lib.requires:
                    own_reqs.add(req['name'])
                    if req['optional']:
                        if req['name'] not in libs_in and (req['name'], rel) not in optional_left:
                            optional_left.append((req['name'], rel))
                        continue
                    self.need(req['name'], rel, root, files, imported, chosen, choices, needs,
                              problems, queue, libs_in, add_libs, 'requires')
            optional_reqs = {r['name'] for l in o.libraries for r in l.requires if r['optional']}
            own_libs = {l.name for l in o.libraries}
            for name in sorted(o.uses):
                if name in o.declared or name in c.std or name in own_libs:
                    continue
                exps = c.exporters.get(name)
                if not exps:
                    continue
                libnames = sorted({ln for _, ln in exps})
                if any(ln in own_libs or ln in optional_reqs for ln in libnames):
                    continue
                if any(ln in own_reqs for ln in libnames):
                    continue
                # Prefer the library already in the set, else the nearest exporter.
                present = [ln for ln in libnames if ln in libs_in]
                libname = present[0] if present else c.sources[min(
                    exps, key=lambda e: (steps(root, e[0]), steps(rel, e[0]), e[0]))[0]].outline.exports[name]
                if libs_in.get(libname) == rel:
                    continue
                tok = o.uses[name]
                unrequired.append({'file': rel, 'name': name, 'library': libname, 'line': tok.line})
                self.need(libname, rel, root, files, imported, chosen, choices, needs, problems,
                          queue, libs_in, add_libs, 'uses by name')
            for mod, optional, tok in o.implements:
                if optional or mod in o.modules:
                    continue
                exps = c.module_exporters.get(mod)
                if not exps:
                    continue
                libnames = sorted({ln for _, ln in exps})
                if any(ln in own_libs or ln in optional_reqs or ln in own_reqs for ln in libnames):
                    continue
                present = [ln for ln in libnames if ln in libs_in]
                libname = present[0] if present else min(
                    exps, key=lambda e: (steps(root, e[0]), steps(rel, e[0]), e[0]))[1]
                if libs_in.get(libname) == rel:
                    continue
                unrequired.append({'file': rel, 'name': mod, 'library': libname, 'line': tok.line})
                self.need(libname, rel, root, files, imported, chosen, choices, needs, problems,
                          queue, libs_in, add_libs, 'uses by name')
            for name in sorted(o.uses):
                if name in c.generated and name not in o.declared:
                    problems.append('%s uses %s, which the Lua object generator of %s makes' % (
                        rel, name, c.generated[name]))
            for t in o.missing:
                defs = c.macro_defs.get(t.text)
                if not defs:
                    lua = sorted(r for r, x in c.sources.items()
                                 if x.folder == s.folder and 'writejass' in x.text)
                    problems.append('%s runs text macro %s, which no source defines%s' % (
                        rel, t.text, ' (the Lua generator of %s writes the JASS it stands for)' % lua[0]
                        if lua else ''))
            for name, optional, tok, where in o.runs:
                if where and where != rel and where not in files and where not in imported:
                    files.append(where)
                    add_libs(where)
                    queue.append(where)
                    macro_files.append({'file': rel, 'macro': name, 'defined in': where})
                if where and where != rel:
                    needs[rel].add(where)
        # Every function a body calls is declared by a file of the set.
        known = set(c.std)
        for f in files + imported:
            fo = c.outline_in(f, present)
            known |= fo.declared | set(fo.exports) | set(fo.structs) | fo.modules
        implemented = {m for f in files + imported for m, _, _ in c.outline_in(f, present).implements}
        for f in files + imported:
            fo = c.outline_in(f, present)
            # A module's code is checked in the structs that implement it.
            for (name, module), tok in sorted(fo.calls.items(), key=lambda x: (x[0][0], x[0][1] or '')):
                if module is not None and module not in implemented:
                    continue
                # The compiler comments out the editor's calls of the
                # triggers' InitTrig_ functions that do not exist.
                if name.startswith('InitTrig_') and c.whole_program(c.sources[f]):
                    continue
                if name not in known:
                    problems.append('%s:%d calls %s, which no file of the set declares' % (
                        f, tok.line, name))
        order = self.order(files, needs, root)
        return {
            'files': order, 'imported': imported, 'chosen': chosen, 'choices': choices,
            'problems': problems, 'optional_left': optional_left, 'unrequired': unrequired,
            'macro_files': macro_files, 'import_paths': import_paths, 'libraries': libs_in,
        }

    def need(self, name, rel, root, files, imported, chosen, choices, needs, problems, queue,
             libs_in, add_libs, why):
        c = self.c
        if name in libs_in:
            target = libs_in[name]
            if target != rel:
                needs.setdefault(rel, set()).add(target)
            return
        cands = [p for p in c.providers.get(name, []) if not c.whole_program(c.sources[p])]
        if not cands:
            where = [p for p in c.providers.get(name, [])]
            problems.append('%s %s %s, which %s' % (
                rel, 'requires' if why == 'requires' else 'uses', name,
                'only a whole map script defines (%s)' % ', '.join(where) if where
                else 'no source of the corpus defines') + c.in_maps(name))
            return

        def key(p):
            libs = [l for l in c.sources[p].outline.libraries if l.name == name]
            v = libs[0].version if libs and libs[0].version else (0, 0, 0, 0)
            return (steps(root, p), steps(rel, p), tuple(-x for x in v), p)
        cands.sort(key=key)
        pick = cands[0]
        distinct = sorted({c.sources[p].sha for p in cands})
        if len(cands) > 1:
            choices.append({'library': name, 'chosen': pick,
                            'others': [p for p in cands[1:]],
                            'identical': len(distinct) == 1,
                            'why': 'nearest to %s' % root if key(pick)[0] < key(cands[1])[0] else
                            ('nearest to %s, which needs it' % rel if key(pick)[1] < key(cands[1])[1] else
                             ('highest version' if key(pick)[2] != key(cands[1])[2] else 'first path'))})
        chosen[name] = pick
        files.append(pick)
        add_libs(pick)
        queue.append(pick)
        needs.setdefault(rel, set()).add(pick)

    def order(self, files, needs, root):
        """Each file after the files it needs, in the order they joined; the root last."""
        out = []
        state = {}

        def visit(f, path):
            if state.get(f) == 2:
                return
            if state.get(f) == 1:
                return  # a cycle between files: the compiler orders libraries, not files
            state[f] = 1
            for g in sorted((g for g in needs.get(f, ()) if g in files), key=files.index):
                visit(g, path + [f])
            state[f] = 2
            if f != root:
                out.append(f)
        for f in files:
            visit(f, [])
        out.append(root)
        return out


# ---------------------------------------------------------------------------
# Maps

def read_triggers(reader, archive):
    with open(archive, 'rb') as f:
        r = subprocess.run([reader, '--max-size=200000000', '--triggers'], stdin=f,
                           capture_output=True, check=False)
    b = r.stdout
    if b[:1] != b'O':
        return None, 'the archive did not open'

    def num(i):
        return struct.unpack_from('<Q', b, i)[0], i + 8

    def text(i):
        n, i = num(i)
        return b[i:i + n], i + n
    i = 1
    if b[i:i + 1] != b'T':
        return None, 'no triggers in the answer'
    note, i = text(i + 1)
    out = []
    while b[i:i + 1] == b'R':
        name, i = text(i + 1)
        body, i = text(i)
        out.append((name.decode('latin-1'), body))
    return out, note.decode('latin-1')


def normal(data):
    """The text without what editors add: line ends, trailing blanks, the
    //TESH. lines an editor plugin keeps its state in."""
    text = data.replace(b'\r\n', b'\n').replace(b'\r', b'\n')
    text = re.sub(rb'(?m)^//TESH\..*\n', b'', text)
    return re.sub(rb'[ \t]+(?=\n)', b'', text).strip()


def changed_lines(a, b):
    diff = difflib.SequenceMatcher(None, a.split(b'\n'), b.split(b'\n'), autojunk=False)
    return sum(max(i2 - i1, j2 - j1) for op, i1, i2, j1, j2 in diff.get_opcodes() if op != 'equal')


def map_sets(corpus, reader):
    by_text = {}
    for rel, s in corpus.sources.items():
        by_text.setdefault(hashlib.sha1(normal(s.data)).hexdigest(), []).append(rel)
    lib_files = {}
    for rel, s in corpus.sources.items():
        if corpus.whole_program(s):
            continue
        for l in s.outline.libraries:
            lib_files.setdefault(l.name, []).append(rel)
    out = []
    archives = sorted(list(corpus.root.rglob('*.w3x')) + list(corpus.root.rglob('*.w3m')),
                      key=lambda p: p.relative_to(corpus.root).as_posix())
    for p in archives:
        rel = p.relative_to(corpus.root).as_posix()
        triggers, note = read_triggers(reader, p)
        entry = {'name': rel[len('jass/'):] if rel.startswith('jass/') else rel, 'archive': rel,
                 'triggers': [], 'note': note}
        if triggers is None:
            entry['left out'] = note
            out.append(entry)
            continue
        for name, body in triggers:
            t = {'name': name, 'bytes': len(body)}
            same = by_text.get(hashlib.sha1(normal(body)).hexdigest())
            if same:
                t['same as'] = same[0]
            scan = lex(body.decode('latin-1'))
            libs = []
            for tk in lines_of(scan.tokens):
                if tk and tk[0].kind == 'w' and tk[0].text in ('library', 'library_once') and len(tk) > 1:
                    libs.append(tk[1].text)
            if libs:
                t['libraries'] = libs
                if not same:
                    # The corpus file of the same library nearest in text.
                    text = normal(body)
                    near = {}
                    for l in libs:
                        best = None
                        for rel in lib_files.get(l, []):
                            n = changed_lines(text, normal(corpus.sources[rel].data))
                            if best is None or n < best[0]:
                                best = (n, rel)
                        if best:
                            near[l] = {'file': best[1], 'lines changed': best[0]}
                    if near:
                        t['nearest in the corpus'] = near
            if scan.raw_blocks and any(b[0] == 'externalblock' for b in scan.raw_blocks):
                t['lua'] = True
            # A trigger's import is looked up in the map's folder; the
            # imported files' own imports next to them, then there.
            folder = PurePosixPath(rel).parent
            for tk in scan.tokens:
                if tk.kind == 'import':
                    found = corpus.find_import(folder, tk.text, [])
                    t.setdefault('imports', {})[tk.text] = found[0] if found else None
                    queue = [found[0]] if found else []
                    while queue:
                        f = queue.pop(0)
                        for target, written, _, _ in corpus.sources[f].imports:
                            inner = corpus.find_import(corpus.sources[f].folder, written, [folder])
                            if inner is None:
                                t.setdefault('unfound', []).append('%s imports "%s"' % (f, written))
                            elif inner[0] not in t.setdefault('imported', []):
                                t['imported'].append(inner[0])
                                queue.append(inner[0])
            entry['triggers'].append(t)
        unfound = ['%s imports "%s"' % (t['name'], w) for t in entry['triggers']
                   for w, f in t.get('imports', {}).items() if f is None]
        unfound += [u for t in entry['triggers'] for u in t.get('unfound', [])]
        if not triggers:
            entry['left out'] = note or 'no custom text'
        elif unfound:
            entry['left out'] = ('%s, which the map\'s folder does not hold: the map was compiled '
                                 'elsewhere' % '; '.join(unfound))
        elif any(t.get('imports') for t in entry['triggers']):
            entry['import paths'] = [PurePosixPath(rel).parent.as_posix()]
        if any(t.get('lua') for t in entry['triggers']):
            entry['lua triggers'] = [t['name'] for t in entry['triggers'] if t.get('lua')]
        out.append(entry)
    return out


# ---------------------------------------------------------------------------
# Mutations

def mutations(corpus, sets, per_kind):
    """One name changed in the root file of a sample of the sets: per kind,
    the first sure place of each set, smaller sets first, one per set."""
    cands = {'library': [], 'method': [], 'member': []}
    for st in sorted(sets, key=lambda e: (len(e['files']) + len(e.get('imported', [])), e['root'])):
        root = st['files'][-1]
        s = corpus.sources[root]
        if corpus.whole_program(s):
            continue
        o = s.outline
        structs = {}
        for f in st['files'] + st.get('imported', []):
            for name, info in corpus.sources[f].outline.structs.items():
                structs.setdefault(name, info)
        for lib in o.libraries:
            reqs = [r for r in lib.requires if not r['optional'] and not r['in_macro']
                    and r['name'] in st['libraries']]
            if reqs and not lib.in_macro:
                r = reqs[0]
                cands['library'].append((st, 'library', r['name'], (r['at'], r['line'], r['col']),
                                         'eiMissingLibrary', 'missing library',
                                         "Required library '%sMissing' does not exist" % r['name']))
                break
        for sname, tok in o.method_calls:
            info = structs.get(sname)
            if info and not info['delegate'] and tok.text in info['static'] and tok.text in info['methods']:
                cands['method'].append((st, 'method', tok.text, (tok.at, tok.line, tok.col),
                                        'eiUndeclaredMember', 'undeclared method',
                                        "'%sMissing' is not a member of struct '%s'" % (tok.text, sname)))
                break
        for sname, tok, static in o.member_accesses:
            info = structs.get(sname)
            if info and not info['delegate'] and tok.text in info['members'] and \
                    (tok.text in info['static']) == static:
                cands['member'].append((st, 'member', tok.text, (tok.at, tok.line, tok.col),
                                        'eiUndeclaredMember', 'undeclared member',
                                        "'%sMissing' is not a member of struct '%s'" % (tok.text, sname)))
                break
    out = []
    used = set()
    for kind in ('library', 'method', 'member'):
        taken = 0
        for st, what, name, (at, line, col), diag, intent, message in cands[kind]:
            if taken == per_kind:
                break
            if st['name'] in used:
                continue
            root = st['files'][-1]
            assert corpus.sources[root].data[at:at + len(name)] == name.encode(), (root, at, name)
            used.add(st['name'])
            taken += 1
            out.append({'set': st['name'], 'file': root, 'what': what, 'offset': at, 'line': line,
                        'column': col, 'original': name, 'replacement': name + 'Missing',
                        'kind': diag, 'intent': intent, 'message': message})
    return out


# ---------------------------------------------------------------------------

def survey(corpus):
    files = corpus.sources
    out = {'files': len(files), 'bytes': sum(len(s.data) for s in files.values()),
           'distinct texts': len({s.sha for s in files.values()})}
    feats = {}
    for s in files.values():
        for k, v in s.outline.features.items():
            feats[k] = feats.get(k, 0) + v
    libs = [l for s in files.values() for l in s.outline.libraries]
    out['libraries'] = len(libs)
    out['library names'] = len({l.name for l in libs})
    out['scopes'] = sum(len(s.outline.scopes) for s in files.values())
    out['text macros defined'] = sum(len(s.scan.macros) for s in files.values())
    out['text macro runs'] = sum(len(s.outline.runs) for s in files.values())
    out['text macro runs optional'] = sum(1 for s in files.values() for r in s.outline.runs if r[1])
    out['imports'] = sum(len(s.imports) for s in files.values())
    out['Lua lines (//! i)'] = sum(s.scan.lua_lines for s in files.values())
    out['externalblocks'] = sum(1 for s in files.values() for b in s.scan.raw_blocks if b[0] == 'externalblock')
    out['zinc blocks'] = sum(1 for s in files.values() for b in s.scan.raw_blocks if b[0] == 'zinc')
    out['novjass blocks'] = sum(1 for s in files.values() for b in s.scan.raw_blocks if b[0] == 'novjass')
    out['libraries with an initializer'] = sum(1 for l in libs if l.initializer)
    directives = {}
    for s in files.values():
        for k, v in s.scan.directives.items():
            directives[k] = directives.get(k, 0) + v
    out['directives'] = dict(sorted(directives.items()))
    out['requirements'] = sum(len(l.requires) for l in libs)
    out['optional requirements'] = sum(1 for l in libs for r in l.requires if r['optional'])
    out['constructs'] = dict(sorted(feats.items()))
    versions = {}
    for name, rels in sorted(corpus.providers.items()):
        if len(rels) > 1:
            shown = {}
            for r in rels:
                lib = next(l for l in files[r].outline.libraries if l.name == name)
                shown[r] = 'v%d.%d.%d.%d' % lib.version if lib.version else '(no version)'
                if lib.once:
                    shown[r] += ' library_once'
            sources = [r for r in rels if not corpus.whole_program(files[r])]
            versions[name] = {'files': shown,
                              'distinct texts of the sources': len({files[r].sha for r in sources})}
    out['libraries in several files'] = versions
    unmet = {}
    for rel, s in files.items():
        for l in s.outline.libraries:
            for r in l.requires:
                usable = [p for p in corpus.providers.get(r['name'], [])
                          if p == rel or not corpus.whole_program(files[p])]
                if not usable:
                    unmet.setdefault(r['name'], {'required by': [], 'in the maps': corpus.map_libraries.get(r['name'], [])})
                    unmet[r['name']]['required by'].append(
                        '%s:%d%s' % (rel, r['line'], ' (optional)' if r['optional'] else ''))
    out['requirements no source meets'] = dict(sorted(unmet.items()))
    undefined_macros = {}
    for rel, s in files.items():
        for t in s.missing_macros:
            undefined_macros.setdefault(t.text, []).append('%s:%d' % (rel, t.line))
    out['text macros run but defined nowhere'] = undefined_macros
    out['nested delimited comments'] = {rel: s.scan.deep_comments[:5] for rel, s in files.items()
                                        if s.scan.deep_comments}
    out['strings with line breaks'] = {rel: s.scan.string_breaks[:5] for rel, s in files.items()
                                       if s.scan.string_breaks}
    out['unterminated'] = {rel: s.scan.unterminated for rel, s in files.items() if s.scan.unterminated}
    out['outline notes'] = {rel: s.outline.notes + ['%d: %s' % n for n in s.scan.notes]
                            for rel, s in files.items() if s.outline.notes or s.scan.notes}
    return out


def derive(corpus, reader, previous):
    files = corpus.sources
    left_out = []
    groups = {}                         # the same bytes: one set for all copies
    for rel, s in files.items():
        reason = None
        if not s.data.strip():
            reason = 'empty file'
        elif lua_reason(s):
            reason = lua_reason(s)
        elif s.scan.macros and all(t.kind == 'nl' for t in s.scan.tokens):
            names = {m[0] for m in s.scan.macros}
            runners = sorted(r for r, x in files.items() if r != rel and any(
                t.kind == 'run' and t.text in names for t in x.scan.tokens))
            reason = ('only text macros, which are checked where they run%s' % (
                ' (%s)' % ', '.join(runners) if runners else ': nothing runs them'))
        elif s.outline.fragment:
            reason = ('the body of a struct without the struct around it (line %d): a piece to '
                      'paste, not a program' % s.outline.fragment)
        elif rel in corpus.imported_by:
            reason = 'a part that %s imports: checked with it' % ', '.join(corpus.imported_by[rel])
        elif rel in corpus.copy_of_part:
            part = corpus.copy_of_part[rel]
            reason = 'the same bytes as %s, a part that %s imports: checked as that' % (
                part, ', '.join(corpus.imported_by[part]))
        if reason:
            left_out.append({'file': rel, 'reason': reason})
            continue
        groups.setdefault(s.sha, []).append(rel)

    maps = map_sets(corpus, reader) if reader else (previous or {}).get('maps', [])
    for m in maps:
        for t in m['triggers']:
            for lib in t.get('libraries', []):
                corpus.map_libraries.setdefault(lib, []).append('%s: %s' % (m['archive'], t['name']))
    builder = SetBuilder(corpus)
    sets = []
    for copies in sorted(groups.values()):
        built = [(rel, builder.build(rel)) for rel in copies]
        for rel, b in built:
            lua = [f for f in b['files'] + b['imported'] if lua_reason(files[f])]
            if lua:
                b['problems'].append('needs %s, which run Lua' % ', '.join(lua))
        closed = [(rel, b) for rel, b in built if not b['problems']]
        rel, b = closed[0] if closed else built[0]
        for other in copies:
            if other != rel:
                left_out.append({'file': other, 'reason': 'the same bytes as %s: checked as that' % rel})
        if b['problems']:
            left_out.append({'file': rel, 'reason': '; '.join(sorted(set(b['problems'])))})
            continue
        s = files[rel]
        name = rel[len('jass/'):] if rel.startswith('jass/') else rel
        name = name[:-2] if name.endswith('.j') else name
        entry = {'name': name, 'root': rel, 'files': b['files']}
        if len(copies) > 1:
            entry['copies'] = [c for c in copies if c != rel]
        if b['imported']:
            entry['imported'] = b['imported']
        if b['import_paths']:
            entry['import paths'] = b['import_paths']
        if corpus.whole_program(s):
            entry['note'] = 'a whole map script (main and config): a program by itself'
        entry['libraries'] = {k: v for k, v in sorted(b['libraries'].items())}
        if b['choices']:
            entry['versions chosen'] = b['choices']
        if b['unrequired']:
            seen = set()
            entry['used without a requirement'] = [
                u for u in b['unrequired']
                if (u['file'], u['name']) not in seen and not seen.add((u['file'], u['name']))]
        if b['macro_files']:
            entry['text macros from'] = b['macro_files']
        if b['optional_left']:
            entry['optional requirements left out'] = ['%s (of %s)' % x for x in b['optional_left']]
        sets.append(entry)
    sets.sort(key=lambda e: e['root'])
    left_out.sort(key=lambda e: e['file'])

    muts = mutations(corpus, sets, 6)
    return {
        'about': 'Closed vJass programs of the nestharus corpus; made by make-nestharus-sets.py.',
        'corpus': 'vjass/nestharus',
        'standard files': ['std/common.j', 'std/Blizzard.j'],
        'survey': survey(corpus),
        'sets': sets,
        'maps': maps,
        'left out': left_out,
        'mutations': muts,
    }


SKIPPED = 77  # the exit status of --check without the corpus, for the test's runner


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--corpus', default=str(CHECKOUT.parent / 'shared' / 'corpus'))
    ap.add_argument('--map-reader', help='torvane-map-reader with --triggers, to read the maps')
    ap.add_argument('--out', default=str(HERE / 'nestharus-sets.json'))
    ap.add_argument('--check', action='store_true',
                    help='write nothing; fail when --out is not what this script makes')
    args = ap.parse_args()
    corpus_dir = Path(args.corpus)
    root = corpus_dir / 'vjass' / 'nestharus'
    if not root.is_dir():
        print('no corpus at %s' % root, file=sys.stderr)
        sys.exit(SKIPPED if args.check else 1)
    previous = None
    if Path(args.out).exists():
        previous = json.loads(Path(args.out).read_text())
    corpus = Corpus(root, std_names(corpus_dir))
    result = derive(corpus, args.map_reader, previous)
    text = json.dumps(result, indent=1, ensure_ascii=False) + '\n'
    if args.check:
        if previous is None or text != Path(args.out).read_text():
            print('%s is not what %s makes of the corpus: run it again' % (args.out, Path(__file__).name),
                  file=sys.stderr)
            sys.exit(1)
        return
    Path(args.out).write_text(text)
    print('%d sets, %d maps, %d left out, %d mutations' % (
        len(result['sets']), len(result['maps']), len(result['left out']), len(result['mutations'])))


if __name__ == '__main__':
    main()
