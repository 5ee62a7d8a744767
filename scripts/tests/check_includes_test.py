#!/usr/bin/env python3
"""The include check on small trees: each case one fault, found by name."""
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import check_includes  # noqa: E402

DOC = textwrap.dedent('''\
    # Architecture

    ## Inside the libraries

    ### platform

    | folder | holds | includes |
    |---|---|---|
    | `text` | texts | - |
    | `diag` | diagnostics | - |
    | `ini` | settings | diag, text |
    | `serial` | ports | ini (and through it text) |

    ### core

    | folder | holds |
    |---|---|
    | `base` | arrays |
    | `maths` | matrices |

    ### app

    | folder | holds |
    |---|---|
    | `.` | the application |
    | `sample` | the sample program |

    ## Decisions shared across the code

    | folder | holds |
    |---|---|
    | `ignored` | a table outside the section |
    ''')

# A tree that keeps every rule.
CLEAN = {
    'platform/text/t.h': '',
    'platform/diag/d.h': '',
    'platform/ini/i.cpp': '#include "platform/ini/i.h"\n#include "platform/diag/d.h"\n#include "platform/text/t.h"\n',
    'platform/ini/i.h': '',
    'platform/serial/s.cpp': '#include "platform/ini/i.h"\n#include "platform/text/t.h"\n',
    'core/base/a.h': '#include "platform/text/t.h"\n',
    'core/maths/m.h': '#include "core/base/a.h"\n',
    'app/w.cpp': '#include "core/maths/m.h"\n',
    'app/sample/main.cpp': '#include "core/base/a.h"\n',
    'core/tests/x_test.cpp': '#include "core/maths/m.h"\n#include "app/w.h"\n',
}


class IncludeCheck(unittest.TestCase):

  def run_on(self, files, doc=DOC):
    with tempfile.TemporaryDirectory() as root:
      for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
          f.write(text)
      if doc is not None:
        os.makedirs(os.path.join(root, 'docs'))
        with open(os.path.join(root, 'docs', 'ARCHITECTURE.md'), 'w', encoding='utf-8') as f:
          f.write(doc)
      return check_includes.check(root)

  def assertOneError(self, files, *words, doc=DOC):
    errors = self.run_on(files, doc)
    self.assertEqual(len(errors), 1, errors)
    for w in words:
      self.assertIn(w, errors[0])

  def test_clean_tree_passes(self):
    self.assertEqual(self.run_on(CLEAN), [])

  def test_folder_table_faults(self):
    cases = [
        # A folder including one listed after it.
        ({'core/base/b.cpp': '#include "core/maths/m.h"\n'}, ['core/base/b.cpp', 'core/maths']),
        # Listed before, but not among the folders an includes column names.
        ({'platform/ini/j.cpp': '#include "platform/serial/s.h"\n'}, ['platform/ini/j.cpp']),
        ({'platform/diag/e.cpp': '#include "platform/text/t.h"\n'}, ['platform/diag/e.cpp', 'platform/text']),
        # The library's root files are a folder of the table too.
        ({'app/x.cpp': '#include "app/sample/s.h"\n'}, ['app/x.cpp', 'app/. may not include app/sample']),
        # A folder the table does not name, and a library with folders but no table.
        ({'core/draw/p.h': ''}, ['core/draw', 'missing']),
        ({'usbdev/driver/u.h': '#include "platform/text/t.h"\n'}, ['usbdev', 'no folder table']),
    ]
    for extra, words in cases:
      with self.subTest(extra=extra):
        self.assertOneError({**CLEAN, **extra}, *words)

  def test_includes_column_reaches_through_named_folders(self):
    # serial names ini, ini names diag: serial may include diag.
    self.assertEqual(self.run_on({**CLEAN, 'platform/serial/t.cpp': '#include "platform/diag/d.h"\n'}), [])

  def test_table_must_match_the_tree(self):
    doc = DOC.replace('| `maths` | matrices |', '| `maths` | matrices |\n| `gone` | nothing any more |')
    self.assertOneError(CLEAN, 'gone', doc=doc)
    doc = DOC.replace('| ini (and through it text) |', '| ini, nowhere |')
    self.assertOneError(CLEAN, 'nowhere', doc=doc)

  def test_layer_and_cycle_faults_still_found(self):
    self.assertOneError({**CLEAN, 'core/base/c.h': '#include "app/w.h"\n'}, 'core may not include app')
    cycle = {'core/base/p.h': '#include "core/base/q.h"\n', 'core/base/q.h': '#include "core/base/p.h"\n'}
    self.assertOneError({**CLEAN, **cycle}, 'include cycle in core')

  def test_missing_document_is_an_error(self):
    errors = self.run_on(CLEAN, doc=None)
    self.assertTrue(any('ARCHITECTURE.md is missing' in e for e in errors), errors)


if __name__ == '__main__':
  unittest.main()
