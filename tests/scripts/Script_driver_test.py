#!/usr/bin/env python3
"""Script_test.py on small scripts with planted expected outputs: it must fail on any difference with a
diff, pass on the exact output, write it with --update, and name the run's folders by their placeholders;
a script with CHECK lines must pass when its output holds them as they say and fail naming the one that
does not hold, with the output around the place it was looked for.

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

    def plant(self, lines):
        """The script followed by the given directives, each a comment line."""
        with open(self.script, 'w') as f:
            f.write(SCRIPT + ''.join('# %s\n' % line for line in lines))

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

    def test_checks_pass_when_the_output_holds_them(self):
        cases = [
            ('in order, with what is between', ['CHECK: first', 'CHECK: last', 'CHECK-ERR: settings save failed',
                                                'CHECK-ERR: unknown \t  command', 'CHECK-STATUS: 1']),
            ('patterns', ['CHECK: f{{i+}}rst', 'CHECK-ERR: {{^line [0-9]+:}} unknown', 'CHECK-STATUS: 1']),
            ('next lines and absent ones', ['CHECK: first', 'CHECK-NEXT: last', 'CHECK-NOT: first',
                                            'CHECK-ERR-NOT: line 4', 'CHECK-ERR: line 5', 'CHECK-STATUS: 1']),
        ]
        for name, lines in cases:
            with self.subTest(name):
                self.plant(lines)
                self.assertEqual(self.drive(), (0, ''))

    def test_a_check_that_does_not_hold_fails_naming_it(self):
        status = ['CHECK-ERR: unknown command', 'CHECK-STATUS: 1']
        cases = [
            ('out of order', ['CHECK: last', 'CHECK: first'] + status,
             ['driver-check.pls:8: CHECK: first\nnot found after output line 2 (marked):\n', '>    2  last\n']),
            ('a missing line', ['CHECK: middle'] + status,
             ['driver-check.pls:7: CHECK: middle\nnot found in the output:\n', '     1  first\n']),
            ('not the next line', ['CHECK: first', 'CHECK-NEXT: first'] + status,
             [':8: CHECK-NEXT: first\nnot on the next line, output line 2:\n', '>    2  last\n']),
            ('an absent line present', ['CHECK-NOT: firs', 'CHECK: last'] + status,
             [':7: CHECK-NOT: firs\nfound on output line 1:\n', '>    1  first\n']),
            ('an absent line after the last match', ['CHECK: first', 'CHECK-NOT: last'] + status,
             [':8: CHECK-NOT: last\nfound on output line 2:\n']),
            ('an absent error line', ['CHECK-ERR-NOT: settings', 'CHECK-STATUS: 1'],
             [':7: CHECK-ERR-NOT: settings\nfound on output line 1:\n']),
            ('standard error not stated', ['CHECK: first', 'CHECK-STATUS: 1'],
             ['driver-check.pls: standard error is not empty, and no CHECK-ERR line states it:\n',
              '    2  line 5: unknown command']),
            ('another status', ['CHECK-ERR: unknown command', 'CHECK-STATUS: 2'],
             [':8: CHECK-STATUS: 2\nthe exit status is 1\n']),
            ('no status stated', ['CHECK-ERR: unknown command'],
             ['driver-check.pls: exit status 0 (no CHECK-STATUS line)\nthe exit status is 1\n']),
            ('a misspelt directive', ['CHECK-NXT: last'], ['driver-check.pls:7: CHECK-NXT: no such directive']),
            ('an empty directive', ['CHECK:'], ['driver-check.pls:7: CHECK: nothing to look for']),
            ('a pattern not matched', ['CHECK: {{^l}}ast{{$}}', 'CHECK: {{^f}}'] + status,
             [':8: CHECK: {{^f}}\nnot found after output line 2']),
            ('a broken pattern', ['CHECK: f{{(}}'], ['driver-check.pls:7: CHECK: f{{(}}: missing )']),
        ]
        for name, lines, messages in cases:
            with self.subTest(name):
                self.plant(lines)
                code, output = self.drive()
                self.assertEqual(code, 1, output)
                for message in messages:
                    self.assertIn(message, output)

    def test_a_script_with_checks_has_no_expected_output(self):
        self.plant(['CHECK: first', 'CHECK-ERR: unknown command', 'CHECK-STATUS: 1'])
        self.assertEqual(self.drive('--update')[0], 0)
        self.assertFalse(os.path.exists(self.expected))
        self.expect(EXPECTED)
        code, output = self.drive()
        self.assertEqual(code, 1, output)
        self.assertIn('has CHECK lines, which replace the expected output', output)

    def test_update_writes_the_output_that_then_passes(self):
        self.expect('stale\n')
        self.assertEqual(self.drive('--update')[0], 0)
        with open(self.expected) as f:
            self.assertEqual(f.read(), EXPECTED)
        self.assertEqual(self.drive(), (0, ''))


if __name__ == '__main__':
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
