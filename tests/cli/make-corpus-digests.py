#!/usr/bin/env python3
"""Prints the Digests table of CliCorpusTests.cpp for a torvane-check build.

  make-corpus-digests.py TORVANE_CHECK [CORPUS]

Run it with the build whose outputs are the reference (the one before a
change that must not alter any output), and paste the lines into the table.
"""

import glob
import os
import subprocess
import sys


def fnv1a(data):
    h = 0xcbf29ce484222325
    for c in data:
        h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def runs():
    std = ['std/common.j', 'std/Blizzard.j']
    std132 = ['std/common-1.32.j', 'std/Blizzard-1.32.j']
    yield std
    yield std132
    for m in ['5211dota', 'defendwintercastle', 'footmen-vs-grunts', 'warcraftmaul',
              'tribute-alliance']:
        yield std + ['maps/%s.j' % m]
        yield std132 + ['maps/%s.j' % m]
        yield ['maps/%s.j' % m]
    yield std + ['vjass/unit-system.vjass.j']
    yield ['vjass/unit-system.vjass.j']
    for folder in ('std', 'maps', 'vjass'):
        for f in sorted(glob.glob(folder + '/*.j')):
            yield [f]


def main():
    check = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, '..', '..', '..', 'shared',
                                                                 'corpus')
    os.chdir(corpus)
    for files in runs():
        text = subprocess.run([check] + files, capture_output=True)
        json = subprocess.run([check, '--format=json'] + files, capture_output=True)
        print('    {{%s}, %d, 0x%016xull, %d, 0x%016xull, 0x%016xull},' % (
            ', '.join('"%s"' % f for f in files), text.returncode, fnv1a(text.stdout),
            json.returncode, fnv1a(json.stdout), fnv1a(text.stderr)))


if __name__ == '__main__':
    main()
