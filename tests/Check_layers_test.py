#!/usr/bin/env python3
"""scripts/check-layers on small trees, each with one planted include: it must fail on every include
against the layer order, between folders of one row, and pass the includes the order allows; and it must
fail on a library folder whose test twin under tests/ is missing or holds no tests."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts', 'check-layers')

# (the including file, what it includes, the fault's word or None when the include is allowed)
CASES = [
    ('zk/util/A.h', 'zk/controls/B.h', 'above'),
    ('zk/controls/A.h', 'zk/grid/B.h', 'above'),
    ('zk/grid/A.cpp', 'zk/plan/B.h', 'beside'),
    ('zk/plan/A.cpp', 'zk/grid/B.h', 'beside'),
    ('zk/plan/A.cpp', '../grid/B.h', 'beside'),
    ('zk/plan/A.cpp', 'zk/controls/B.h', None),
    ('zk/grid/A.cpp', 'platform/xls/B.h', None),
    ('zk/util/A.h', 'plugin/frame/B.h', 'above'),
    ('platform/win/A.cpp', 'platform/vcl/B.h', 'above'),
    ('platform/win/A.cpp', 'platform/pelorin/Host.h', 'above'),
    ('platform/win/A.cpp', 'platform/pelorin_api/Pelorin_api.h', None),
    ('platform/pelorin_api/Pelorin_api.h', 'platform/pelorin/ifc/Model.h', 'above'),
    ('platform/pelorin/ifc/Model.h', 'platform/pelorin_api/Pelorin_api.h', None),
    ('data/A.cpp', 'platform/pelorin/Host.h', 'stand-in host'),
    ('zk/util/A.h', 'platform/pelorin/ifc/Model.h', 'stand-in host'),
    ('platform/pelorin/step/A.cpp', 'platform/pelorin/ifc/Model.h', 'above'),
    ('platform/pelorin/geometry/A.cpp', 'platform/pelorin/step/Step_reader.h', 'beside'),
    ('platform/pelorin/ifc/A.cpp', 'platform/pelorin/Host.h', 'above'),
    ('platform/pelorin/A.cpp', 'platform/pelorin/geometry/Vec3.h', None),
    ('plugin/frame/A.h', 'platform/pelorin_api/Pelorin_api.h', None),
    ('platform/module/A.cpp', 'platform/vcl/B.h', 'beside'),
    ('platform/vcl/A.h', 'platform/dx/B.h', 'above'),
    ('platform/dx/A.h', 'platform/xls/B.h', 'beside'),
    ('platform/xls/A.h', 'platform/vcl/B.h', None),
    ('platform/xls/A.cpp', 'zk/util/B.h', 'above'),
    ('platform/pelorin/Host.cpp', 'platform/xls/B.h', None),
    ('rules/model/A.h', 'report/model/B.h', 'above'),
    ('report/model/A.h', 'rules/model/B.h', None),
]


def run(files, twins=True):
    """Writes the files (path -> text) into a new tree and runs the check on it: (exit code, output). With
    twins, each folder of the files gets its test twin, so that only the planted fault shows."""
    if twins:
        files = dict(files)
        for path in list(files):
            files[os.path.join('tests', os.path.dirname(path), 'Twin_test.cpp')] = '\n'
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class PlantedIncludes(unittest.TestCase):
    def test_each_include_against_the_order_fails_and_the_rest_pass(self):
        for source, header, fault in CASES:
            with self.subTest(source=source, header=header):
                target = os.path.normpath(os.path.join(os.path.dirname(source), header)) \
                    if header.startswith('..') else header
                code, output = run({target: '#pragma once\n', source: f'#include "{header}"\n'})
                if fault is None:
                    self.assertEqual(code, 0, output)
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(f'{source}:1: includes "{header}"', output)
                    self.assertIn(f' {fault} ', output)

    def test_system_calls_and_unlisted_folders_fail(self):
        code, output = run({'zk/util/A.cpp': '#include <unistd.h>\n', 'platform/win/B.cpp': '#include <unistd.h>\n'})
        self.assertEqual(code, 1, output)
        self.assertIn('zk/util/A.cpp:1: calls the system', output)
        self.assertNotIn('platform/win/B.cpp', output)
        code, output = run({'newfolder/A.cpp': '\n'})
        self.assertEqual(code, 1, output)
        self.assertIn('newfolder/A.cpp: its folder has no place in the layer order', output)

    def test_a_library_folder_without_its_tests_fails(self):
        tree = {'zk/util/A.cpp': '\n', 'zk/grid/B.h': '#pragma once\n', 'tests/zk/util/A_test.cpp': '\n',
                'tests/zk/grid/notes.txt': '\n', 'plugin/metrolis_data/lang.en': '\n'}
        code, output = run(tree, twins=False)
        self.assertEqual(code, 1, output)
        self.assertIn('zk/grid: a library folder without its tests in tests/zk/grid', output)
        self.assertNotIn('zk/util:', output)
        self.assertNotIn('plugin:', output)
        tree['tests/zk/grid/B_test.cpp'] = '\n'
        code, output = run(tree, twins=False)
        self.assertEqual(code, 0, output)


if __name__ == '__main__':
    unittest.main()
