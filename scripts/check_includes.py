#!/usr/bin/env python3
"""Checks the include structure of the tree; exits non-zero on a violation.

1. Layers: a library includes only the libraries below it (LIBRARIES).
2. Folders: inside a library, a folder includes only the folders listed
   before it in that library's folder table in docs/ARCHITECTURE.md
   (section "Inside the libraries"), and where the table has an "includes"
   column, only those it names there (and what they name in turn). Every
   folder of a library is in its table, and every folder a table names
   exists; files at a library's root are the folder ".".
3. core/ and geometry/ include no Qt Widgets header.
4. No cycle of units (a header with its source file) inside one library.
5. Every test fixture of a library that links the measuring session resets it.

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
    'readout': ['geometry'],
    'spc': ['geometry'],
    'spc/vcl': ['spc', 'geometry/vcl'],
    'video': ['core'],
    'usbdev': ['platform'],
    'app': ['imaging', 'readout', 'spc/vcl', 'video', 'usbdev'],
    'tools': ['usbdev', 'platform'],
}
FREE = {'bench', 'fuzz', 'tests'}
NO_WIDGETS = ('core', 'geometry')
SOURCE = re.compile(r'\.(h|hpp|cpp|c)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_text(path):
  with open(path, encoding='utf-8', errors='replace') as f:
    return f.read()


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


def folder_of(path, lib):
  """The folder of a library's file: the first name below the library's own
  folder, or "." for a file at its root."""
  rest = path[len(lib) + 1:].split('/')
  return rest[0] if len(rest) > 1 else '.'


ARCHITECTURE = 'docs/ARCHITECTURE.md'
TICKED = re.compile(r'`([^`]+)`')


def cells(line):
  return [c.strip() for c in line.strip().strip('|').split('|')]


def folder_tables(text):
  """{library: [(folders of a row, includes or None), ...]} from the tables
  of the section "Inside the libraries", each under a "### library" heading.
  A row may name several folders (`a`, `b`): they share a place in the order
  and may not include each other."""
  tables = {}
  section = re.search(r'^## Inside the libraries\n(.*?)(?=^## )', text, re.M | re.S)
  if not section:
    return tables
  lib = None
  header = None
  for line in section.group(1).splitlines():
    heading = re.match(r'^###\s+`?([\w/]+)`?', line)
    if heading:
      lib, header = heading.group(1), None
      continue
    if not lib or not line.startswith('|'):
      header = None if not line.startswith('|') else header
      continue
    row = cells(line)
    if header is None:
      header = [c.lower() for c in row]
      if header[0] != 'folder':
        header = ['-']
      continue
    if header == ['-'] or set(''.join(row)) <= set('-: '):
      continue
    names = TICKED.findall(row[0])
    includes = None
    if 'includes' in header and len(row) > header.index('includes'):
      cell = row[header.index('includes')]
      cell = re.sub(r'\(.*?\)', '', cell)
      includes = [w for w in re.split(r'[,\s]+', cell.replace('`', '')) if w and w != '-']
    tables.setdefault(lib, []).append((names, includes))
  return tables


def folder_rules(table):
  """For each folder: the set of folders it may include."""
  allowed = {}
  order = {}
  for place, (names, _) in enumerate(table):
    for n in names:
      order[n] = place
  explicit = {n: inc for names, inc in table for n in names if inc is not None}
  reach = closure(explicit)
  for names, includes in table:
    for n in names:
      before = {m for m, p in order.items() if p < order[n]}
      allowed[n] = before if includes is None else before & reach[n]
  return allowed


def library_folders(root, lib):
  """The folders of a library that hold its own sources (not tests, not a
  library of their own)."""
  base = os.path.join(root, lib)
  out = set()
  if not os.path.isdir(base):
    return out
  for name in os.listdir(base):
    full = os.path.join(base, name)
    if name in ('tests',) or name.startswith('.') or name.startswith('build'):
      continue
    if os.path.isdir(full):
      if f'{lib}/{name}' in LIBRARIES:
        continue
      if any(SOURCE.search(f) for _, _, fs in os.walk(full) for f in fs):
        out.add(name)
    elif SOURCE.search(name):
      out.add('.')
  return out


def check_folder_tables(root, tables):
  errors = []
  for lib in sorted(LIBRARIES):
    present = library_folders(root, lib)
    if lib not in tables:
      if present - {'.'}:
        errors.append(f'{ARCHITECTURE}: library "{lib}" has folders ({", ".join(sorted(present))}) but no folder table')
      continue
    listed = {n for names, _ in tables[lib] for n in names}
    for f in sorted(present - listed):
      errors.append(f'{ARCHITECTURE}: folder "{lib}/{f}" is missing from the folder table of {lib}')
    for f in sorted(listed - present):
      errors.append(f'{ARCHITECTURE}: the folder table of {lib} names "{f}", which holds no source')
    for names, includes in tables[lib]:
      for inc in includes or []:
        if inc not in listed:
          errors.append(f'{ARCHITECTURE}: in the folder table of {lib}, "{names[0]}" includes "{inc}", not a folder of {lib}')
  for lib in sorted(tables):
    if lib not in LIBRARIES:
      errors.append(f'{ARCHITECTURE}: a folder table for "{lib}", which is not a library')
  return errors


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
        text = read_text(full)
        if FIXTURE.search(text) and 'ResetSession(' not in text:
          errors.append(f'{os.path.relpath(full, root)}: a test fixture that does not call ResetSession()')
  return errors


def check(root):
  """Every violation in the tree at root, one text each."""
  libs = closure(LIBRARIES)
  doc = os.path.join(root, ARCHITECTURE)
  text = read_text(doc) if os.path.isfile(doc) else ''
  tables = folder_tables(text)
  folders = {lib: folder_rules(t) for lib, t in tables.items()}
  qt = '/usr/include/x86_64-linux-gnu/qt6/QtWidgets'
  widgets = set(os.listdir(qt)) if os.path.isdir(qt) else set()
  errors = [] if text else [f'{ARCHITECTURE} is missing']
  errors += check_folder_tables(root, tables)
  units = {}
  for rel, full in sources(root):
    lib = library_of(rel)
    text = read_text(full)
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
      if target == lib and lib in folders:
        a, b = folder_of(rel, lib), folder_of(inc, lib)
        if a != b and a in folders[lib] and b not in folders[lib][a]:
          errors.append(f'{rel}: {lib}/{a} may not include {lib}/{b} ("{inc}"): see its folder table')
      if target == lib:
        units.setdefault(lib, {}).setdefault(unit_of(rel), set()).add(unit_of(inc))
  for lib, graph in sorted(units.items()):
    for comp in find_cycles(graph):
      errors.append(f'include cycle in {lib}: ' + ' <-> '.join(comp))
  errors += fixtures_without_reset(root)
  return errors


def main():
  root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
  errors = check(root)
  for e in errors:
    print(e)
  if errors:
    print(f'{len(errors)} include rule violation(s)')
    return 1
  print('includes: layers and folder tables kept, no cycles; every session fixture resets')
  return 0


if __name__ == '__main__':
  sys.exit(main())
