#!/usr/bin/env python3
"""Runs host scripts through the pelorin program, as a user runs them, and checks what each prints: against
the `# CHECK` lines of the script when it has any, else against its expected output, exactly
(tests/scripts/README.md).

usage: Script_test.py [--build DIR] [--expected DIR] [--update] SCRIPT.pls...

Each script runs in a fresh working folder, DIR/test-scratch/scripts/NAME, which holds the links
`examples` and `tests` to the source tree's folders and an empty `build`, with the plug-in's settings and
Pelorin's registry under `home/` there. The expected output of NAME.pls is NAME.out in the expected
folder, tests/scripts unless --expected names another. With
--update the output is written there instead of compared: read the difference before committing it. A
script with `# CHECK` lines needs no expected output: those lines state what its run must print."""
import argparse
import difflib
import os
import re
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
# `# CHECK: text` and its kinds: a comment line of the script, so the host skips it. -ERR checks standard
# error instead of standard output; -NEXT asks the line right after the previous match, -NOT that no line
# between the matches around it holds the text; CHECK-STATUS names the exit status (0 when not named).
DIRECTIVE = re.compile(r'\s*#\s*CHECK(-ERR)?(-NEXT|-NOT|-STATUS)?:(.*)$')
# What looks like a directive, so that a misspelt one fails instead of checking nothing.
LIKE_DIRECTIVE = re.compile(r'\s*#\s*CHECK[\w-]*:')
# Runs of spaces and tabs count as one space in a directive's text and in the output, as FileCheck has it,
# so that a tab-separated listing can be stated with spaces.
SPACES = re.compile(r'[ \t]+')
# A regular expression within a directive's text, as FileCheck writes it.
PATTERN = re.compile(r'\{\{(.*?)\}\}')
# Lines of output shown before and after the place where a directive failed.
CONTEXT = 4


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


class Run:
    """What a script's run printed, its folders named by their placeholders, and where it ran."""

    def __init__(self, stdout, stderr, status, work):
        self.stdout, self.stderr, self.status, self.work = stdout, stderr, status, work

    def whole(self):
        """The output as an expected file holds it: standard output, then the error and status sections."""
        text = section(self.stdout)
        if self.stderr:
            text += STDERR + section(self.stderr)
        if self.status != 0:
            text += STATUS + str(self.status) + '\n'
        return text


def run(script, build):
    """Runs one script in a fresh working folder."""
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
    places = [(work, '{WORK}'), (build, '{BUILD}'), (SOURCE, '{SOURCE}')]
    return Run(normalised(done.stdout.decode('utf-8', 'backslashreplace'), places),
               normalised(done.stderr.decode('utf-8', 'backslashreplace'), places), done.returncode, work)


class Directive:
    """One `# CHECK` line: its place in the script, its kind as written and the text it looks for."""

    def __init__(self, number, stream, kind, text):
        self.number, self.stream, self.kind, self.text = number, stream, kind, SPACES.sub(' ', text.strip())
        self.name = 'CHECK' + ('-ERR' if stream == 'stderr' else '') + kind
        # Text as it stands, but for {{regular expressions}} in it, which stand for what varies (a place,
        # a size) between the parts the test is about.
        parts = PATTERN.split(self.text)
        self.pattern = re.compile(''.join(part if odd else re.escape(part)
                                          for odd, part in zip([False, True] * len(parts), parts)))

    def matches(self, line):
        return self.pattern.search(line) is not None

    def __str__(self):
        return '%d: %s: %s' % (self.number, self.name, self.text)


def spelling(line):
    """A directive's name as the script spells it."""
    return line.split(':')[0].lstrip('# \t')


def directives(script_text):
    """The script's `# CHECK` lines, in order; raises ValueError on one that cannot be checked."""
    found = []
    for number, line in enumerate(script_text.splitlines(), 1):
        match = DIRECTIVE.match(line)
        if not match:
            if LIKE_DIRECTIVE.match(line):
                raise ValueError('%d: %s: no such directive' % (number, spelling(line)))
            continue
        stream, kind, text = 'stderr' if match.group(1) else 'stdout', match.group(2) or '', match.group(3)
        try:
            directive = Directive(number, stream, kind, text)
        except re.error as error:
            raise ValueError('%d: %s: %s: %s' % (number, spelling(line), text.strip(), error))
        if not directive.text:
            raise ValueError('%d: %s: nothing to look for' % (number, directive.name))
        if kind == '-STATUS' and (stream == 'stderr' or not re.fullmatch(r'-?\d+', directive.text)):
            raise ValueError('%s takes a number' % directive)
        found.append(directive)
    return found


def shown(lines, first, last, mark=None):
    """Lines first..last-1 of an output (clipped to it), numbered from 1, the line `mark` pointed at."""
    first, last = max(first, 0), min(last, len(lines))
    if first >= last:
        return '    (nothing printed here: the output has %d lines)\n' % len(lines)
    return ''.join('%s%5d  %s\n' % ('>' if index == mark else ' ', index + 1, lines[index])
                   for index in range(first, last))


def check_stream(lines, stream_directives):
    """Checks one stream's lines against its directives in order; gives the failure's message or None."""
    spaced = [SPACES.sub(' ', line) for line in lines]
    position = 0  # the first line the next directive may look at
    pending = []  # CHECK-NOTs waiting for the next match to close their range

    def hit_of(nots, end):
        for directive in nots:
            for index in range(position, end):
                if directive.matches(spaced[index]):
                    return '%s\nfound on output line %d:\n%s' % (
                        directive, index + 1, shown(lines, index - CONTEXT, index + CONTEXT + 1, index))
        return None

    for directive in stream_directives:
        if directive.kind == '-NOT':
            pending.append(directive)
            continue
        if directive.kind == '-NEXT':
            found = position if position < len(lines) and directive.matches(spaced[position]) else None
            if found is None:
                return '%s\nnot on the next line, output line %d:\n%s' % (
                    directive, position + 1, shown(lines, position - CONTEXT, position + CONTEXT + 1, position))
        else:
            found = next((index for index in range(position, len(lines)) if directive.matches(spaced[index])),
                         None)
            if found is None:
                where = 'after output line %d (marked)' % position if position else 'in the output'
                return '%s\nnot found %s:\n%s' % (
                    directive, where, shown(lines, position - 1, position + 2 * CONTEXT, position - 1))
        failure = hit_of(pending, found)
        if failure:
            return failure
        pending, position = [], found + 1
    return hit_of(pending, len(lines))


def check(result, script_directives):
    """The failures of a run against its directives, one message each; standard error must be empty and the
    status 0 unless a directive says otherwise."""
    failures = []
    for stream, text in (('stdout', result.stdout), ('stderr', result.stderr)):
        mine = [d for d in script_directives if d.stream == stream and d.kind != '-STATUS']
        if stream == 'stderr' and not mine:
            if text:
                failures.append(' standard error is not empty, and no CHECK-ERR line states it:\n%s'
                                % shown(text.splitlines(), 0, 2 * CONTEXT + 1))
            continue
        failure = check_stream(text.splitlines(), mine)
        if failure:
            failures.append(failure)
    statuses = [d for d in script_directives if d.kind == '-STATUS']
    expected = int(statuses[-1].text) if statuses else 0
    if result.status != expected:
        failures.append('%s\nthe exit status is %d' % (statuses[-1] if statuses else ' exit status 0 (no '
                                                        'CHECK-STATUS line)', result.status))
    return failures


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
        with open(script, encoding='utf-8') as f:
            text = f.read()
        name = os.path.splitext(os.path.basename(script))[0]
        expected_path = os.path.join(options.expected, name + '.out')
        try:
            script_directives = directives(text)
        except ValueError as error:
            print('%s:%s' % (script, error))
            failed += 1
            continue
        if script_directives:
            failed += not checked(script, expected_path, script_directives, options)
        else:
            failed += not compared(script, expected_path, options)
    return 1 if failed else 0


def checked(script, expected_path, script_directives, options):
    """Runs a script with directives and checks its output against them; says whether it passed."""
    if os.path.exists(expected_path):
        print('%s: has CHECK lines, which replace the expected output %s: delete that file'
              % (script, expected_path))
        return False
    if options.update:
        print('%s: has CHECK lines and no expected output to write' % script)
        return True
    result = run(script, options.build)
    failures = check(result, script_directives)
    if not failures:
        return True
    output = os.path.join(result.work, 'output')
    with open(output, 'w', encoding='utf-8', newline='') as f:
        f.write(result.whole())
    for failure in failures:
        print('%s:%s' % (script, failure))
    print('%s: the whole output is in %s, the run\'s files beside it' % (script, output))
    return False


def compared(script, expected_path, options):
    """Runs a script and compares its output with the expected file, or writes it there; says whether it
    passed."""
    result = run(script, options.build)
    actual = result.whole()
    if options.update:
        with open(expected_path, 'w', encoding='utf-8', newline='') as f:
            f.write(actual)
        return True
    try:
        with open(expected_path, encoding='utf-8', newline='') as f:
            expected = f.read()
    except FileNotFoundError:
        expected = ''
    if actual == expected:
        return True
    sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                               expected_path, script + ' as run'))
    accept = [os.path.relpath(__file__), '--build', options.build, '--update', script]
    if options.expected != EXPECTED:
        accept[3:3] = ['--expected', options.expected]
    print('%s: the output differs from %s (- expected, + printed); the run\'s files are in %s. Accept '
          'the output with\n  %s' % (script, expected_path, result.work, shlex.join(accept)))
    return False

if __name__ == '__main__':
    sys.exit(main())
