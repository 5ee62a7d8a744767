#!/usr/bin/env python3
"""Checks the include structure of the tree; exits non-zero on a violation.

1. Layers: a folder includes only the folders below it (the tables below).
2. core/ and geometry/ include no Qt Widgets header.
3. No cycle of units (a header with its source file) inside one library.
4. Every test fixture of a library that links the measuring session resets it.

Usage: check_includes.py [repo-root]
"""
import os
import re
import sys

# The libraries and what each may include directly; what those may include
# follows. Test, benchmark and fuzz folders may include anything.
LIBRARIES = {
    'platform': [],
    'core': ['platform'],
    'geometry': ['core'],
    'geometry/vcl': ['geometry'],
    'imaging': ['geometry/vcl'],
    'readout': ['geometry', 'video'],
    'spc': ['geometry'],
    'spc/vcl': ['spc', 'geometry/vcl'],
    'video': ['core'],
    'usbdev': ['platform'],
    'app': ['imaging', 'readout', 'spc/vcl', 'video', 'usbdev'],
    'tools': ['usbdev', 'platform'],
}
# Inside the platform library, folder by folder.
PLATFORM = {
    'text': [],
    'portio': [],
    'diag': [],
    'ui': [],
    'raster': [],
    'component': ['text'],
    'events': ['component'],
    'ini': ['diag', 'text'],
    'strings': ['diag', 'text'],
    'office': ['diag', 'text', 'strings', 'ui'],
    'win32': ['raster', 'ui', 'diag', 'text'],
    'vcl': ['win32', 'component', 'events'],
    'gdi': ['vcl'],
    'serial': ['ini', 'events', 'diag', 'ui', 'strings'],
    # The platform's share of the measuring-session reset, above what it resets.
    'session': ['office', 'ui', 'serial', 'ini'],
}
FREE = {'bench', 'fuzz', 'tests'}
NO_WIDGETS = ('core', 'geometry')
SOURCE = re.compile(r'\.(h|hpp|cpp|c)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def closure(table):
  out = {}

  def reach(name, seen):
    for dep in table.get(name, []):
      if dep not in seen:
        seen.add(dep)
        reach(dep, seen)
    return seen

  for name in table:
    out[name] = reach(name, {name})
  return out


def library_of(path):
  """The library a repository path belongs to, or None for free folders."""
  parts = path.split('/')
  if parts[0] in FREE or '/tests/' in '/' + path:
    return None
  if len(parts) > 2 and parts[0] in ('geometry', 'spc') and parts[1] == 'vcl':
    return parts[0] + '/vcl'
  return parts[0]


def platform_folder(path):
  parts = path.split('/')
  return parts[1] if parts[0] == 'platform' and len(parts) > 2 else None


def unit_of(path):
  return re.sub(r'\.(h|hpp|cpp|c)$', '', path)


def sources(root):
  for base, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if not d.startswith('.') and not d.startswith('build')]
    for f in files:
      if SOURCE.search(f):
        full = os.path.join(base, f)
        yield os.path.relpath(full, root).replace(os.sep, '/'), full


def find_cycles(graph):
  """Strongly connected components with more than one node (Tarjan)."""
  index, low, stack, on, comps = {}, {}, [], set(), []
  counter = [0]

  def visit(v):
    index[v] = low[v] = counter[0]
    counter[0] += 1
    stack.append(v)
    on.add(v)
    for w in graph.get(v, ()):
      if w not in index:
        visit(w)
        low[v] = min(low[v], low[w])
      elif w in on:
        low[v] = min(low[v], index[w])
    if low[v] == index[v]:
      comp = []
      while True:
        w = stack.pop()
        on.discard(w)
        comp.append(w)
        if w == v:
          break
      if len(comp) > 1:
        comps.append(sorted(comp))

  sys.setrecursionlimit(10000)
  for v in sorted(graph):
    if v not in index:
      visit(v)
  return comps


# Test folders whose programs link the measuring session: each fixture there
# starts from the one reset, so state that a new global adds cannot leak
# from one test into the next.
SESSION_TESTS = ('geometry', 'imaging', 'readout', 'spc', 'video', 'app')
FIXTURE = re.compile(r':\s*public\s+(?:::)?testing::Test\b')


def fixtures_without_reset(root):
  errors = []
  for top in SESSION_TESTS:
    for dirpath, _, files in os.walk(os.path.join(root, top)):
      if f'{os.sep}tests' not in dirpath[len(root):]:
        continue
      for f in sorted(files):
        if not f.endswith(('.cpp', '.h')):
          continue
        full = os.path.join(dirpath, f)
        text = open(full, encoding='utf-8', errors='replace').read()
        if FIXTURE.search(text) and 'ResetSession(' not in text:
          errors.append(f'{os.path.relpath(full, root)}: a test fixture that does not call ResetSession()')
  return errors


def main():
  root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
  libs = closure(LIBRARIES)
  plat = closure(PLATFORM)
  qt = '/usr/include/x86_64-linux-gnu/qt6/QtWidgets'
  widgets = set(os.listdir(qt)) if os.path.isdir(qt) else set()
  errors = []
  units = {}
  for rel, full in sources(root):
    lib = library_of(rel)
    text = open(full, encoding='utf-8', errors='replace').read()
    for kind, inc in INCLUDE.findall(text):
      if kind == '<':
        name = inc.split('/')[-1]
        if lib in NO_WIDGETS and (inc.startswith('QtWidgets') or name in widgets):
          errors.append(f'{rel}: includes the Qt Widgets header <{inc}>')
        continue
      if lib is None:
        continue
      target = library_of(inc)
      if target is None:
        errors.append(f'{rel}: includes "{inc}" from a test or benchmark folder')
        continue
      if lib not in libs:
        errors.append(f'{rel}: folder "{lib}" is missing from the layer table')
        continue
      if target not in libs[lib]:
        errors.append(f'{rel}: {lib} may not include {target} ("{inc}")')
        continue
      if lib == 'platform' and target == 'platform':
        a, b = platform_folder(rel), platform_folder(inc)
        if a not in plat:
          errors.append(f'{rel}: platform folder "{a}" is missing from the layer table')
        elif b not in plat[a]:
          errors.append(f'{rel}: platform/{a} may not include platform/{b} ("{inc}")')
      if target == lib:
        units.setdefault(lib, {}).setdefault(unit_of(rel), set()).add(unit_of(inc))
  for lib, graph in sorted(units.items()):
    for comp in find_cycles(graph):
      errors.append(f'include cycle in {lib}: ' + ' <-> '.join(comp))
  errors += fixtures_without_reset(root)
  for e in errors:
    print(e)
  if errors:
    print(f'{len(errors)} include rule violation(s)')
    return 1
  print('includes: layers kept, no cycles; every session fixture resets')
  return 0


if __name__ == '__main__':
  sys.exit(main())
