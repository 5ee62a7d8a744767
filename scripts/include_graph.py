#!/usr/bin/env python3
"""Include graph of the project's own sources, per library folder.

Usage: python3 scripts/include_graph.py <repo-root> [library ...]

A library folder is a folder whose CMakeLists.txt calls meskora_library;
every source belongs to the deepest library folder above it (geometry/vcl is
a library of its own inside geometry/). Tests, benchmarks and fuzz targets
belong to no library.

The nodes are components: a header and the .cpp of the same name are one
node, so a base whose .cpp includes a derived header is a cycle as much as
two headers that include each other. Only quoted includes that name a file
of the repository count.

Exit status: 0 when no library has a cycle among its own components, 1 when
one has (each cycle is printed), 2 on a usage error. With library names
given, only those libraries are checked.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LIBRARY_CALL = re.compile(r'^\s*meskora_library\s*\(', re.MULTILINE)
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc')
SKIP_DIRS = {'tests', 'bench', 'fuzz', '.git', 'scripts', 'cmake', 'docs'}


def library_folders(root):
    """Relative paths of the folders that define a library."""
    libs = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith('build')]
        if 'CMakeLists.txt' in files and folder != root:
            with open(os.path.join(folder, 'CMakeLists.txt'), encoding='utf-8') as f:
                if LIBRARY_CALL.search(f.read()):
                    libs.append(os.path.relpath(folder, root).replace(os.sep, '/'))
    return sorted(libs)


def library_of(path, libs):
    """The deepest library folder holding path (relative, '/'-separated)."""
    best = None
    for lib in libs:
        if path.startswith(lib + '/') and (best is None or len(lib) > len(best)):
            best = lib
    return best


def sources(root, libs):
    """{relative path: library} for every source file of a library."""
    out = {}
    for lib in libs:
        for folder, dirs, files in os.walk(os.path.join(root, lib)):
            dirs[:] = [d for d in dirs if d not in SKIP_DIRS]
            for name in files:
                if name.endswith(SOURCE_EXT):
                    rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                    owner = library_of(rel, libs)
                    if owner:
                        out[rel] = owner
    return out


def component(path):
    return os.path.splitext(path)[0]


def build_graph(root, libs=None):
    """Returns (edges, owner): edges maps each component to the set of
    components it includes (any library); owner maps a component to its
    library."""
    libs = libs if libs is not None else library_folders(root)
    files = sources(root, libs)
    edges = {}
    owner = {}
    for rel, lib in files.items():
        comp = component(rel)
        owner[comp] = lib
        edges.setdefault(comp, set())
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            if inc in files:
                target = component(inc)
                if target != comp:
                    edges[comp].add(target)
    return edges, owner


def find_cycles(edges, members):
    """Strongly connected components of more than one node of the graph
    restricted to members (a set of components); each as a sorted list.
    Iterative Tarjan, so deep graphs do not hit the recursion limit."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    cycles = []
    counter = 0
    for start in sorted(members):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, set()) & members)))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, set()) & members))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                scc = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    scc.append(n)
                    if n == node:
                        break
                if len(scc) > 1:
                    cycles.append(sorted(scc))
    return cycles


def one_cycle(edges, scc):
    """A concrete include path through the component set scc, for the
    report: from its first member back to itself."""
    members = set(scc)
    start = scc[0]
    prev = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(edges.get(node, set()) & members):
            if nxt == start:
                path = [node]
                while prev[path[-1]] is not None:
                    path.append(prev[path[-1]])
                return list(reversed(path)) + [start]
            if nxt not in prev:
                prev[nxt] = node
                queue.append(nxt)
    return scc


def library_cycles(edges, owner, only=None):
    """{library: [cycle, ...]} for the libraries (all, or those in only)
    that have a cycle among their own components."""
    result = {}
    for lib in sorted(set(owner.values())):
        if only and lib not in only:
            continue
        members = {c for c, o in owner.items() if o == lib}
        cycles = find_cycles(edges, members)
        if cycles:
            result[lib] = cycles
    return result


def main(argv):
    if len(argv) < 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    libs = library_folders(root)
    only = set(argv[2:])
    unknown = only - set(libs)
    if unknown:
        print('unknown library: ' + ', '.join(sorted(unknown)), file=sys.stderr)
        return 2
    edges, owner = build_graph(root, libs)
    cycles = library_cycles(edges, owner, only)
    for lib, found in cycles.items():
        for scc in found:
            print('%s: include cycle among %d components: %s' % (lib, len(scc), ', '.join(scc)))
            print('  e.g. ' + ' -> '.join(one_cycle(edges, scc)))
    checked = sorted(only) if only else sorted(set(owner.values()))
    clean = [lib for lib in checked if lib not in cycles]
    if clean:
        print('no include cycle in: ' + ', '.join(clean))
    return 1 if cycles else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
