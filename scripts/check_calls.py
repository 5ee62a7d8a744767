#!/usr/bin/env python3
"""Checks that no source files of one library call each other in a circle.

Reads the object files of a build (what each needs and what each defines,
through nm), links every file to the files of its own library that define
what it needs, and reports every circle of files that docs/ARCHITECTURE.md
does not name as a true mutual dependency (section "Mutual dependencies":
one row a circle, its files in backticks, paths from the repository root).
Includes are checked by check_includes.py; a circle of calls can close
through a header's declaration alone, which no include shows.

Usage: check_calls.py [repo-root] [build-dir]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_includes import find_cycles  # noqa: E402

LIBRARY_DIR = re.compile(r'/CMakeFiles/meskora_([A-Za-z0-9_]+)\.dir/(.*)\.o$')


def object_files(repo, build):
    """(library, source path from the repository root, object path) for every
    object of a project library whose source still exists."""
    found = []
    for folder, _, files in os.walk(build):
        for f in files:
            if not f.endswith('.o'):
                continue
            path = os.path.join(folder, f)
            m = LIBRARY_DIR.search(path.replace(os.sep, '/'))
            if not m:
                continue
            # The library folder is the build folder's path below the build.
            rel = os.path.relpath(path, build).replace(os.sep, '/')
            lib_dir = rel.split('/CMakeFiles/')[0]
            source = os.path.normpath(os.path.join(lib_dir, m.group(2))).replace(os.sep, '/')
            if os.path.exists(os.path.join(repo, source)):
                found.append((m.group(1), source, path))
    return found


def symbols(path):
    out = subprocess.run(['nm', path], capture_output=True, text=True, check=False).stdout
    defined, needed = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == 'U':
            needed.add(parts[1])
        elif len(parts) >= 3 and parts[1] in 'TDBR':
            defined.add(parts[2])
    return defined, needed


def named_circles(repo):
    """The circles docs/ARCHITECTURE.md names, as sets of files."""
    with open(os.path.join(repo, 'docs', 'ARCHITECTURE.md'), encoding='utf-8') as f:
        text = f.read()
    m = re.search(r'^## Mutual dependencies\n(.*?)(?=^## )', text, re.M | re.S)
    if not m:
        return []
    named = []
    for line in m.group(1).splitlines():
        if line.startswith('|') and '`' in line:
            cell = line.split('|')[1]
            files = re.findall(r'`([^`]+)`', cell)
            if files:
                named.append(frozenset(files))
    return named


def check(repo, build):
    objects = object_files(repo, build)
    defined_by = {}
    needs = {}
    for lib, source, path in objects:
        defined, needed = symbols(path)
        needs[(lib, source)] = needed
        for s in defined:
            defined_by.setdefault(s, set()).add((lib, source))
    graph = {node: set() for node in needs}
    for node, needed in needs.items():
        for s in needed:
            for d in defined_by.get(s, ()):
                if d != node and d[0] == node[0]:
                    graph[node].add(d)
    allowed = named_circles(repo)
    problems = []
    for comp in find_cycles(graph):
        files = frozenset(source for _, source in comp)
        if not any(files <= a for a in allowed):
            problems.append(sorted(files))
    return len(objects), problems


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else '.')
    build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(repo, 'build'))
    count, problems = check(repo, build)
    if count == 0:
        print('calls: no object files in ' + build)
        return 1
    for files in problems:
        print('calls: these files call each other in a circle that docs/ARCHITECTURE.md does '
              'not name as a mutual dependency: ' + ', '.join(files))
    if problems:
        return 1
    print('calls: no circle of calls but the mutual dependencies named (%d object files)' % count)
    return 0


if __name__ == '__main__':
    sys.exit(main())
