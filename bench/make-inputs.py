#!/usr/bin/env python3
"""Writes the inputs of the process benchmarks into OUTDIR.

  make-inputs.py [--corpus DIR] [--big-mib N] OUTDIR

- big.j: N MiB (24 by default) of real map code. The five corpus maps are
  repeated; every name a copy declares gets a prefix of its own (m<map>c<copy>_),
  names of the standard files keep theirs. The copies' globals form one
  globals block at the top, followed by their functions, taken from the maps
  in proportion to their sizes so that every prefix of the file has the same
  mix. It is checked after std/common.j and std/Blizzard.j.
- scale-<N>.j for N = 1, 2, 4, 8, 16, 32 MiB: the same construction cut at
  other sizes.
- globals-<K>k.j and functions-<K>k.j for K = 50, 100, 200: K thousand globals,
  or functions, whose names all have the same byte sum and the same length.
"""

import argparse
import os
import re
import sys

KEYWORDS = set(
    b"globals endglobals function endfunction null true false takes returns nothing "
    b"constant native type extends array set call and not or return local if endif then "
    b"else elseif loop endloop exitwhen debug".split())

TOKEN = re.compile(
    rb'//[^\r\n]*'                 # comment
    rb'|"(?:[^"\\]|\\.)*"?'        # string (may span lines)
    rb"|'[^'\r\n]*'?"              # raw id
    rb'|[A-Za-z_][A-Za-z0-9_]*'    # word
    rb'|[0-9.$][0-9A-Za-z_.]*'     # number, with anything run into it
    rb'|\r\n|\r|\n'                # line break
    rb'|[ \t]+'                    # white space
    rb'|.', re.S)

WORD = re.compile(rb'[A-Za-z_][A-Za-z0-9_]*\Z')
BREAKS = (b'\n', b'\r', b'\r\n')


def tokens(text):
    return [m.group(0) for m in TOKEN.finditer(text)]


def is_word(token):
    return WORD.match(token) is not None and token not in KEYWORDS


def declared_names(text):
    """Names declared at the top of a script: types, globals, natives, functions."""
    names = set()
    line = []
    in_globals = False
    for token in tokens(text) + [b'\n']:
        if token in BREAKS:
            words = [t for t in line if not t.isspace() and not t.startswith(b'//')]
            if words == [b'globals']:
                in_globals = True
            elif words == [b'endglobals']:
                in_globals = False
            elif in_globals:
                head = words[:words.index(b'=')] if b'=' in words else words
                head = [w for w in head if is_word(w)]
                if head:
                    names.add(head[-1])
            for i, w in enumerate(words[:-1]):
                if w in (b'function', b'native', b'type') and is_word(words[i + 1]):
                    names.add(words[i + 1])
            line = []
        else:
            line.append(token)
    return names


class Map:
    """One corpus map split into its globals block and its top-level chunks."""

    def __init__(self, text, keep):
        self.toks = tokens(text)
        self.keep = keep
        start = self.toks.index(b'globals')
        stop = self.toks.index(b'endglobals', start)
        self.globals = (start + 1, stop)
        # Chunks of the rest: each begins at a declaration at the start of a line.
        rest = list(range(0, start)) + list(range(stop + 1, len(self.toks)))
        self.chunks = []
        current = []
        at_line_start = True
        for i in rest:
            t = self.toks[i]
            if at_line_start and t in (b'function', b'native', b'constant') and current:
                self.chunks.append(current)
                current = []
            current.append(i)
            if t in BREAKS:
                at_line_start = True
            elif not t.isspace():
                at_line_start = False
        if current:
            self.chunks.append(current)
        self.bytes_per_copy = sum(len(t) for t in self.toks)

    def render(self, indices, prefix):
        out = []
        for i in indices:
            t = self.toks[i]
            out.append(prefix + t if is_word(t) and t not in self.keep else t)
        text = b''.join(out)
        if not text.endswith((b'\n', b'\r')):
            text += b'\n'
        return text

    def globals_text(self, prefix):
        a, b = self.globals
        text = self.render(range(a, b), prefix)
        return text if text.startswith((b'\n', b'\r')) else b'\n' + text


def real_code(maps, size):
    """Globals of the copies used, then their chunks, interleaved by size."""
    globals_parts = []
    chunk_parts = []
    total = len(b'globals') + len(b'endglobals\n')
    # Per map: the copy being taken, the next chunk, the bytes taken of it.
    state = [[-1, 0, 0] for _ in maps]
    while total < size:
        # The map furthest behind its share goes next.
        k = min(range(len(maps)), key=lambda j:
                (state[j][0] * maps[j].bytes_per_copy + state[j][2]) / maps[j].bytes_per_copy)
        m, s = maps[k], state[k]
        if s[0] < 0 or s[1] == len(m.chunks):
            s[0] += 1
            s[1] = 0
            s[2] = 0
            g = m.globals_text(b'm%dc%d_' % (k, s[0]))
            globals_parts.append(g)
            total += len(g)
            s[2] += len(g)
            continue
        c = m.render(m.chunks[s[1]], b'm%dc%d_' % (k, s[0]))
        chunk_parts.append(c)
        total += len(c)
        s[1] += 1
        s[2] += len(c)
    return b'globals' + b''.join(globals_parts) + b'endglobals\n' + b''.join(chunk_parts)


def one_sum_names(count):
    """count names of 9 bytes with one byte sum: pairs of letters that add up to 'a' + 'z'."""
    letters = b'abcdefghijklmnopqrstuvwxyz'
    names = []
    for n in range(count):
        name = bytearray(b'x')
        for _ in range(4):
            c = letters[n % 26]
            n //= 26
            name += bytes([c, ord('a') + ord('z') - c])
        names.append(bytes(name))
    return names


def adversarial_globals(count):
    lines = [b'globals\n'] + [b'integer ' + n + b'\n' for n in one_sum_names(count)]
    return b''.join(lines) + b'endglobals\n'


def adversarial_functions(count):
    return b''.join(b'function ' + n + b' takes nothing returns nothing\nendfunction\n'
                    for n in one_sum_names(count))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--corpus', default=os.path.join(here, '..', '..', 'shared', 'corpus'))
    parser.add_argument('--big-mib', type=float, default=24)
    parser.add_argument('outdir')
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)

    def write(name, text):
        with open(os.path.join(args.outdir, name), 'wb') as f:
            f.write(text)

    std = b''
    for name in ('common.j', 'Blizzard.j'):
        with open(os.path.join(args.corpus, 'std', name), 'rb') as f:
            std += f.read() + b'\n'
    keep = declared_names(std) | {b'handle', b'integer', b'real', b'boolean', b'string', b'code'}
    maps = []
    for name in ('5211dota', 'defendwintercastle', 'footmen-vs-grunts', 'warcraftmaul',
                 'tribute-alliance'):
        with open(os.path.join(args.corpus, 'maps', name + '.j'), 'rb') as f:
            maps.append(Map(f.read(), keep))

    mib = 1 << 20
    write('big.j', real_code(maps, int(args.big_mib * mib)))
    for n in (1, 2, 4, 8, 16, 32):
        write('scale-%d.j' % n, real_code(maps, n * mib))
    write('two-lines.j', b'function main takes nothing returns nothing\nendfunction\n')
    for k in (50, 100, 200):
        write('globals-%dk.j' % k, adversarial_globals(k * 1000))
        write('functions-%dk.j' % k, adversarial_functions(k * 1000))
    return 0


if __name__ == '__main__':
    sys.exit(main())
