#!/usr/bin/env python3
"""Script_test.py on small scripts with planted expected outputs: it must fail on any difference with a
diff, pass on the exact output, write it with --update, and name the run's folders by their placeholders.

usage: Script_driver_test.py BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'Script_test.py')
BUILD = None

# A script whose output has every section: standard output, standard error with a path in the working
# folder (the settings file, which cannot be written when the plug-in unloads), and the exit status of a
# failed line.
SCRIPT = """# arguments: --keep-going
echo first
fail write settings
unload
nonsense
echo last
"""
EXPECTED = """first
last
--- standard error
metrolis: settings save failed: {WORK}/home/data/Zerkovan/Repots/settings.xml: No space left on device
line 5: unknown command 'nonsense' (try 'help')
--- exit status 1
"""


class ScriptDriver(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.script = os.path.join(self.folder.name, 'driver-check.pls')
        self.expected = os.path.join(self.folder.name, 'driver-check.out')
        with open(self.script, 'w') as f:
            f.write(SCRIPT)

    def drive(self, *options):
        done = subprocess.run([sys.executable, DRIVER, '--build', BUILD, '--expected', self.folder.name]
                              + list(options) + [self.script], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def expect(self, text):
        with open(self.expected, 'w') as f:
            f.write(text)

    def test_the_exact_output_passes(self):
        self.expect(EXPECTED)
        self.assertEqual(self.drive(), (0, ''))

    def test_any_difference_fails_with_a_diff(self):
        cases = [
            ('a changed line', EXPECTED.replace('last', 'final'), ['\n-final\n', '\n+last\n']),
            ('a missing line', EXPECTED.replace('first\n', ''), ['\n+first\n']),
            ('another status', EXPECTED.replace('status 1', 'status 2'),
             ['\n---- exit status 2\n', '\n+--- exit status 1\n']),
            ('no error expected', 'first\nlast\n', ['\n+--- standard error\n']),
            ('no expected file', None, ['\n+first\n', ' --update ']),
        ]
        for name, text, lines in cases:
            with self.subTest(name):
                if text is None:
                    os.remove(self.expected)
                else:
                    self.expect(text)
                code, output = self.drive()
                self.assertEqual(code, 1, output)
                for line in lines:
                    self.assertIn(line, output)

    def test_update_writes_the_output_that_then_passes(self):
        self.expect('stale\n')
        self.assertEqual(self.drive('--update')[0], 0)
        with open(self.expected) as f:
            self.assertEqual(f.read(), EXPECTED)
        self.assertEqual(self.drive(), (0, ''))


if __name__ == '__main__':
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
