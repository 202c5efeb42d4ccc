#!/usr/bin/env python3
"""Runs host scripts through the pelorin program, as a user runs them, and compares what each prints with
its expected output, exactly (tests/scripts/README.md).

usage: Script_test.py [--build DIR] [--expected DIR] [--update] SCRIPT.pls...

Each script runs in a fresh working folder, DIR/test-scratch/scripts/NAME, which holds the links
`examples` and `tests` to the source tree's folders and an empty `build`, with the plug-in's settings and
Pelorin's registry under `home/` there. The expected output of NAME.pls is NAME.out in the expected
folder, tests/scripts unless --expected names another. With
--update the output is written there instead of compared: read the difference before committing it."""
import argparse
import difflib
import os
import shlex
import shutil
import subprocess
import sys

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
EXPECTED = os.path.join(SOURCE, 'tests', 'scripts')
# Folders of the source tree a script reaches by relative paths, as `make demo` does from the source tree.
LINKED = ['examples', 'tests']
ARGUMENTS = '# arguments:'
STDERR = '--- standard error\n'
STATUS = '--- exit status '
NO_NEWLINE = '--- no newline at the end\n'


def arguments(script_text):
    """The pelorin program's arguments of a script: its `# arguments:` lines before its first command."""
    found = []
    for line in script_text.splitlines():
        stripped = line.strip()
        if stripped.startswith(ARGUMENTS):
            found += shlex.split(stripped[len(ARGUMENTS):])
        elif stripped and not stripped.startswith('#'):
            break
    return found


def section(text):
    """A stream as the expected file holds it: each section ends its last line."""
    return text if text == '' or text.endswith('\n') else text + '\n' + NO_NEWLINE


def normalised(text, places):
    """The output with the folders that differ from run to run named by their placeholders: {WORK}, then
    {BUILD}, then {SOURCE} (the working folder lies in the build folder, which may lie in the source)."""
    for path, name in places:
        for spelling in dict.fromkeys([path, os.path.realpath(path)]):
            text = text.replace(spelling, name)
    return text


def run(script, build, expected):
    """Runs one script; gives the expected file's path, the normalised output and the working folder."""
    name = os.path.splitext(os.path.basename(script))[0]
    work = os.path.join(build, 'test-scratch', 'scripts', name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, 'build'))
    for folder in LINKED:
        os.symlink(os.path.join(SOURCE, folder), os.path.join(work, folder))
    environment = dict(os.environ)
    environment['XDG_DATA_HOME'] = os.path.join(work, 'home', 'data')
    environment['XDG_CONFIG_HOME'] = os.path.join(work, 'home', 'config')
    with open(script, encoding='utf-8') as f:
        text = f.read()
    command = [os.path.join(build, 'bin', 'pelorin')] + arguments(text) + ['--script', os.path.abspath(script)]
    done = subprocess.run(command, cwd=work, env=environment, stdin=subprocess.DEVNULL, capture_output=True)
    output = section(done.stdout.decode('utf-8', 'backslashreplace'))
    error = done.stderr.decode('utf-8', 'backslashreplace')
    if error:
        output += STDERR + section(error)
    if done.returncode != 0:
        output += STATUS + str(done.returncode) + '\n'
    places = [(work, '{WORK}'), (build, '{BUILD}'), (SOURCE, '{SOURCE}')]
    return os.path.join(expected, name + '.out'), normalised(output, places), work


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default=os.path.join(SOURCE, 'build'), help='the build folder')
    parser.add_argument('--expected', default=EXPECTED, help='the folder of the expected outputs')
    parser.add_argument('--update', action='store_true', help='write the expected outputs')
    parser.add_argument('scripts', nargs='+')
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    program = os.path.join(options.build, 'bin', 'pelorin')
    if not os.access(program, os.X_OK):
        sys.exit('%s: no such program; build it first (make demo or make test), or name the build with --build'
                 % program)
    missing = [script for script in options.scripts if not os.path.isfile(script)]
    if missing:
        sys.exit('no such script: %s (the demo is examples/demo.pls)' % ', '.join(missing))
    failed = 0
    for script in options.scripts:
        expected_path, actual, work = run(script, options.build, options.expected)
        if options.update:
            with open(expected_path, 'w', encoding='utf-8', newline='') as f:
                f.write(actual)
            continue
        try:
            with open(expected_path, encoding='utf-8', newline='') as f:
                expected = f.read()
        except FileNotFoundError:
            expected = ''
        if actual != expected:
            failed += 1
            sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                                       expected_path, script + ' as run'))
            accept = [os.path.relpath(__file__), '--build', options.build, '--update', script]
            if options.expected != EXPECTED:
                accept[3:3] = ['--expected', options.expected]
            print('%s: the output differs from %s (- expected, + printed); the run\'s files are in %s. Accept '
                  'the output with\n  %s' % (script, expected_path, work, shlex.join(accept)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
