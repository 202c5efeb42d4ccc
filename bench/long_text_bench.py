#!/usr/bin/env python3
"""Long texts through pelorin: a cell's text shown in the preview, and characters typed into edits.

Each run is a pelorin process of its own that loads 20 objects, imports a data workbook whose one row
has a description of N characters of mixed scripts (Latin, Greek, Cyrillic, Chinese, Japanese, Arabic,
an emoji), links the row to every object and adds the description as a report column; then it times,
from the command to the marker echoed after it:

- preview: the preview page shown, its cells measured, cut and drawn (N = 3,000 and 30,000; a cell
  holds 32,767 characters);
- spin edit: N digits typed into the expand-level spin edit (N = 3,000 and 20,000);
- filter: N characters of mixed scripts typed into the property chooser's filter (N = 3,000 and 20,000).

Sizes alternate within a repetition, the first size changing from repetition to repetition; the first
repetition is the cold figure, the median of the others the warm one. Goal: each step grows at most 1.5
times as fast as the text (30,000 against 3,000: at most 15 times; 20,000 against 3,000: at most 10).

    bench/long_text_bench.py [--build DIR] [--repetitions 3] [NAME...]

Run it held to two CPUs as `taskset -c 0,1 bench/long_text_bench.py`: pelorin inherits the affinity.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading

from job_bench import feed_step
from json_line import goal, print_line
from project_bench import write_model, write_workbook

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
UNIT = "Brick wall Ziegelwand Τοίχος стена 砖墙 レンガ壁 جدار 🧱 "
GROWTH = 1.5  # how much faster than the text a step may grow


def text_of(length):
    return (UNIT * (length // len(UNIT) + 1))[:length]


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def setup(model, workbook):
    return [f"model {model}", f"answer open {workbook}", "click Import", "select all", "click Metrolis",
            "press FormManualAdd buttonOk", "click Report"]


def add_description():
    return ["key formExport Insert", 'type "Add Columns" filterEdit Description', 'key "Add Columns" Enter']


# Each comparison: its name, the two sizes, and the lines of a run (the timed step last).
def preview_lines(model, workbook):
    return setup(model, workbook) + add_description(), ["key formExport Ctrl+Shift+Right"]


def spin_lines(model, workbook, length):
    return (setup(model, workbook) + add_description() + ["key formExport Ctrl+Shift+Right"],
            ["type framePreview spinExpandLevel " + "7" * length])


def filter_lines(model, workbook, length):
    return setup(model, workbook) + ["key formExport Insert"], ['type "Add Columns" filterEdit '
                                                                 + quoted(text_of(length))]


def run(pelorin, before, timed, scratch):
    """Runs the lines in a new pelorin process; answers the seconds of the timed lines."""
    env = dict(os.environ, XDG_DATA_HOME=scratch, XDG_CONFIG_HOME=scratch)
    proc = subprocess.Popen([pelorin, "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, bufsize=1, env=env)
    errors = []
    threading.Thread(target=lambda: errors.extend(proc.stderr), daemon=True).start()
    seconds = None
    for step, lines in (("setup", before), ("timed", timed)):
        seconds, _ = feed_step(proc, step, lines, errors)
    proc.stdin.close()
    proc.wait()
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-release"))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    pelorin = os.path.join(args.build, "bin", "pelorin")
    if not os.path.exists(pelorin):
        pelorin = os.path.join(args.build, "pelorin")

    scratch = tempfile.mkdtemp(prefix="long-text-bench-")
    model = os.path.join(scratch, "walls-20.ifc")
    write_model(model, 20)

    def workbook(length):
        path = os.path.join(scratch, f"description-{length}.xlsx")
        if not os.path.exists(path):
            write_workbook(path, [["IfcWall", "Walls", "EFH010", "Ss_25_10_30", "m2", text_of(length), 0.0512,
                                   0.083, 612.5, 48.9]])
        return path

    small = workbook(3000)
    comparisons = [
        ("preview of a 30,000-character description against 3,000", (3000, 30000),
         lambda n: preview_lines(model, workbook(n))),
        ("20,000 digits typed into the spin edit against 3,000", (3000, 20000),
         lambda n: spin_lines(model, small, n)),
        ("20,000 characters typed into the chooser's filter against 3,000", (3000, 20000),
         lambda n: filter_lines(model, small, n)),
    ]
    for name, sizes, lines in comparisons:
        if args.names and not any(word in name for word in args.names):
            continue
        times = {n: [] for n in sizes}
        for repetition in range(args.repetitions):
            order = sizes if repetition % 2 == 0 else tuple(reversed(sizes))
            for n in order:
                times[n].append(run(pelorin, *lines(n), scratch))
        sides = {f"{n:,}": {"cold": times[n][0], "warm": statistics.median(times[n][1:] or times[n])}
                 for n in sizes}
        ratio = statistics.median(times[sizes[1]]) / statistics.median(times[sizes[0]])
        bound = GROWTH * sizes[1] / sizes[0]
        met = ratio <= bound
        detail = f"{ratio:.2f} times for {sizes[1] / sizes[0]:.2f} times the characters"
        print(f"{name}")
        for n in sizes:
            print(f"  {n:>6,}: " + ", ".join(f"{t:.2f} s" for t in times[n]))
        print(f"  {'' if met else 'NOT '}at most {bound:.0f} times: {detail}", flush=True)
        print_line(name, sides=sides, goals=[goal(f"grows at most {GROWTH} times as fast as the text", met,
                                                  detail)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
