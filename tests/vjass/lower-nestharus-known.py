#!/usr/bin/env python3
"""Lowers nestharus-known.json to the errors torvane-check finds now.

    tests/vjass/lower-nestharus-known.py [--check PROGRAM] [--corpus DIR] [--jobs N]

nestharus-known.json records, for each set and map of nestharus-sets.json that
does not check clean yet, how many errors of each kind remain and why:
"a real fault in the source" (with the line) or "a gap in Torvane: FEATURE".
VJassCorpusTests fails a set that gets a kind it does not record, or more of
one than recorded, and says when a set got better. This script runs the
checker (default build/torvane-check) over the sets and maps of the record and
lowers each count to what remains, dropping the kinds, sets and maps that are
gone. It never adds a kind or raises a count: what got worse is printed and
left for a person to explain in the record.
"""

import argparse
import concurrent.futures
import json
import subprocess
import sys
from collections import Counter
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECKOUT = HERE.parent.parent


def collect(document, path, out):
    here = document.get('path', path)
    for e in document['errors']:
        if e['kind'] != 'eiChildErrors' and e.get('severity', 'error') == 'error':
            out[e['kind']] += 1
    for child in document.get('children', []):
        collect(child, here, out)


def kinds_of(check, corpus, import_paths, files):
    """The diagnostics of one program by kind, as VJassCorpusTests counts them."""
    args = [check, '--format=json', '--dialect=vjass']
    for folder in import_paths:
        args += ['--import-path', 'vjass/nestharus/' + folder]
    args += ['std/common.j', 'std/Blizzard.j'] + ['vjass/nestharus/' + f for f in files]
    run = subprocess.run(args, cwd=corpus, capture_output=True, text=True, check=False)
    if run.returncode not in (0, 1):
        return None
    out = Counter()
    for document in json.loads(run.stdout)['files']:
        collect(document, document['path'], out)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--check', default=str(CHECKOUT / 'build' / 'torvane-check'))
    ap.add_argument('--corpus', default=str(CHECKOUT.parent / 'shared' / 'corpus'))
    ap.add_argument('--jobs', type=int, default=4)
    options = ap.parse_args()
    manifest = json.loads((HERE / 'nestharus-sets.json').read_text())
    known_path = HERE / 'nestharus-known.json'
    known = json.loads(known_path.read_text())
    programs = {'sets': {s['name']: (s.get('import paths', []), s['files']) for s in manifest['sets']},
                'maps': {m['name']: (m.get('import paths', []), [m['archive']]) for m in manifest['maps']}}
    jobs = [(group, name) for group in ('sets', 'maps') for name in known[group]]
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        found = list(pool.map(lambda job: kinds_of(options.check, options.corpus,
                                                   *programs[job[0]][job[1]]), jobs))
    worse = False
    for (group, name), now in zip(jobs, found):
        if now is None:
            print(f'{name}: torvane-check failed; left as it is', file=sys.stderr)
            worse = True
            continue
        record = known[group][name]
        for kind in list(record):
            if now[kind] < record[kind]['count']:
                print(f'{name}: {kind} {record[kind]["count"]} -> {now[kind]}')
                record[kind]['count'] = now[kind]
            if record[kind]['count'] == 0:
                del record[kind]
        for kind, count in now.items():
            if kind not in record or count > record[kind]['count']:
                print(f'{name}: {kind} {count}, more than recorded', file=sys.stderr)
                worse = True
        if not record:
            print(f'{name}: checks clean')
            del known[group][name]
    known_path.write_text(json.dumps(known, indent=1, ensure_ascii=False) + '\n')
    return 1 if worse else 0


if __name__ == '__main__':
    sys.exit(main())
