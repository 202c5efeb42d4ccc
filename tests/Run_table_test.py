#!/usr/bin/env python3
"""bench/run-table builds its table from the benchmarks' JSON lines alone, and fails loudly, naming the
program and the comparison, when a program fails or prints no line for a comparison it must make."""
import importlib.machinery
import importlib.util
import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'bench', 'run-table')
loader = importlib.machinery.SourceFileLoader('run_table', SCRIPT)
spec = importlib.util.spec_from_loader('run_table', loader)
run_table = importlib.util.module_from_spec(spec)
loader.exec_module(run_table)

PLUGIN = "model command: the plug-in's part of a model load"


def line(program, comparison, **fields):
    return json.dumps({'bench': program, 'comparison': comparison, **fields})


# A ratio program's output: the lines for people say other figures than its JSON line, so a table read
# from the prose would show them.
RATIO_OUTPUT = '\n'.join([
    'usable CPUs: 2; repetitions: 5',
    PLUGIN,
    '  ratio cold: 9.99 of the medians; each repetition\'s 9.99 (9.99-9.99) (goal: at most 2.00, NOT met)',
    line('bench_plugin_load', PLUGIN, floor='the host alone',
         cold={'median': 1.234, 'min': 1.1, 'max': 1.4, 'of_medians': 1.3},
         warm={'median': 1.6, 'min': 1.5, 'max': None, 'of_medians': 1.6},
         peak_mib={'work': 12.4, 'floor': 3.0}, throughput_mb_s={'cold': 410.2, 'warm': 380.0, 'floor_warm': 900},
         goals=[{'goal': 'cold <= 2.00', 'met': True}, {'goal': 'warm <= 1.50', 'met': False}]),
    'process peak: 391 MiB',
])


class TableFromJson(unittest.TestCase):
    def test_ratio_row_carries_the_json_figures_not_the_prose(self):
        table, problems = run_table.rows('plugin_load', [PLUGIN], 0, RATIO_OUTPUT, '')
        self.assertEqual(problems, [])
        self.assertEqual(table, [('bench_plugin_load', PLUGIN, '1.23 (1.10-1.40)', '1.60 (1.50-n/a)',
                                  '410 / 380 MB/s; peak 12 / 3 MiB', 'cold <= 2.00: met; warm <= 1.50: NOT met')])

    def test_processes_sides_and_failed_cases_fill_the_columns(self):
        output = '\n'.join([
            line('project_bench.py', 'round trip',
                 processes=[{'label': 'first process', 'steps': {'load': 1.234, 'save': 2.0}, 'peak_mib': 40.4},
                            {'label': 'second process', 'steps': {'open': 3.0}, 'peak_mib': 50}],
                 project_mib={'packed': 7.2, 'unpacked': 561},
                 goals=[{'goal': 'saved and opened whole', 'met': False, 'detail': 'entries differ'}]),
            line('job_bench.py', 'load', sides={'wc -l': {'cold': 0.5, 'warm': 0.05}}),
            line('bench_shapes', 'hostile', failed='the file did not load'),
        ])
        table, problems = run_table.rows('project', ['round trip', 'load', 'hostile'], 0, output, '')
        self.assertEqual(problems, [])
        self.assertEqual([row[1:] for row in table], [
            ('round trip', 'first process: load 1.23 s, save 2.00 s; peak 40 MiB',
             'second process: open 3.00 s; peak 50 MiB', 'project 7 MiB packed, 561 MiB unpacked',
             'saved and opened whole: NOT met (entries differ)'),
            ('load', 'wc -l 0.50 s', 'wc -l 0.05 s', '', ''),
            ('hostile', '(failed: the file did not load)', '', '', ''),
        ])


class LoudFailures(unittest.TestCase):
    CASES = [
        # (exit code, standard output, standard error, words each problem must hold, rows left)
        (0, 'usable CPUs: 2\n' + PLUGIN + '\n  ratio cold: 1.20 of the medians\n', '',
         [['bench_plugin_load', 'no line', PLUGIN]], 0),
        (0, '{"bench": "bench_plugin_load", "comparison": ', '',
         [['bench_plugin_load', 'JSON'], ['bench_plugin_load', PLUGIN]], 0),
        (1, '', 'cannot load the plug-in: no such file\n',
         [['bench_plugin_load', 'exit code 1', 'cannot load the plug-in'], ['bench_plugin_load', PLUGIN]], 1),
        (1, RATIO_OUTPUT, 'late fault\n', [['bench_plugin_load', 'late fault']], 1),
    ]

    def test_each_fault_is_named(self):
        for code, out, err, expected, left in self.CASES:
            with self.subTest(out=out[:40], err=err):
                table, problems = run_table.rows('plugin_load', [PLUGIN], code, out, err)
                self.assertEqual(len(problems), len(expected), problems)
                for problem, words in zip(problems, expected):
                    for word in words:
                        self.assertIn(word, problem)
                self.assertEqual(len(table), left)

    def test_the_script_exits_non_zero_when_a_line_is_missing(self):
        with tempfile.TemporaryDirectory() as build:
            os.makedirs(os.path.join(build, 'bench'))
            program = os.path.join(build, 'bench', 'bench_plugin_load')

            def run(output):
                with open(program, 'w') as f:
                    f.write('#!/bin/sh\ncat <<\'END\'\n' + output + '\nEND\n')
                os.chmod(program, stat.S_IRWXU)
                return subprocess.run([sys.executable, SCRIPT, '--no-build', '--build', build, 'plugin_load'],
                                      capture_output=True, text=True)

            missing = run(PLUGIN + '\n  ratio cold: 1.20 of the medians')
            self.assertEqual(missing.returncode, 1)
            self.assertIn(f"bench_plugin_load printed no line for the comparison '{PLUGIN}'", missing.stderr)

            whole = run(RATIO_OUTPUT)
            self.assertEqual(whole.returncode, 0, whole.stderr)
            self.assertIn(f'| bench_plugin_load | {PLUGIN} | 1.23 (1.10-1.40) |', whole.stdout)


if __name__ == '__main__':
    unittest.main()
