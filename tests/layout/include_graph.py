#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the engine's include graph: no circle between file pairs, and every include points
down the layers, protocol -> search -> book -> rules -> board, and inside search/ from the
root and the style record down to the styles and on to the shared parts and the net.

A file pair is a module (search/root.h and search/root.cpp are search/root); module A depends
on module B when A's header or source includes B's header. A header with no source of its own
(inline code on another module's records, such as board/lines.h) makes no edge of its own: it
goes with the modules that include it, and its includes still count for the layers. Run by hand or by ctest:
    tests/layout/include_graph.py [SOURCE_DIR]
It prints each fault and exits 1 when there is one."""
import os
import re
import sys

# The layers, lowest first; a module may include its own layer's headers or lower ones. Inside
# search/, the first list that names a module's path prefix gives its layer.
LAYERS = [
    ('board/',),
    ('rules/',),
    ('book/',),
    ('search/full/nnue/',),
    # the parts every style shares
    ('search/',),
    # each style's own files
    ('search/classic/', 'search/full/'),
    # what chooses and runs a style: the pool of threads, the style record, the root
    ('search/threads', 'search/style', 'search/multipv', 'search/reply', 'search/root'),  # these modules exactly
    ('protocol/',),
]


def layer_of(module):
    best, best_len = None, -1
    for i, prefixes in enumerate(LAYERS):
        for p in prefixes:
            if (module.startswith(p) if p.endswith('/') else module == p) and len(p) > best_len:
                best, best_len = i, len(p)
    return best


def modules(root):
    found = {}
    for top in ('board', 'rules', 'book', 'search', 'protocol'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if f.endswith(('.h', '.cpp')):
                    path = os.path.relpath(os.path.join(folder, f), root)
                    found.setdefault(os.path.splitext(path)[0], []).append(path)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    mods = modules(root)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)
    deps = {m: set() for m in mods}
    faults = []
    for m, paths in mods.items():
        for path in paths:
            with open(os.path.join(root, path)) as f:
                for target in include.findall(f.read()):
                    if target == m or target not in mods:
                        continue
                    if any(q.endswith('.cpp') for q in paths):
                        deps[m].add(target)
                    lm, lt = layer_of(m), layer_of(target)
                    if lm is not None and lt is not None and lt > lm:
                        faults.append('%s includes %s.h, a layer up' % (path, target))
    # Circles: a depth-first walk that meets a module still on its path.
    state, stack = {}, []

    def walk(m):
        state[m] = 1
        stack.append(m)
        for t in sorted(deps[m]):
            if state.get(t) == 1:
                faults.append('circle: ' + ' -> '.join(stack[stack.index(t):] + [t]))
            elif not state.get(t):
                walk(t)
        stack.pop()
        state[m] = 2

    sys.setrecursionlimit(10000)
    for m in sorted(mods):
        if not state.get(m):
            walk(m)
    for f in faults:
        print(f)
    print('%d modules, %d includes between them, %d faults' % (len(mods), sum(len(d) for d in deps.values()), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
