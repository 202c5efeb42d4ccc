#!/usr/bin/env python3
"""The user's whole job through the pelorin program, step by step, at two sizes.

Each run starts `pelorin --script -` and feeds it the job one step at a time: load the tower, import the
data workbook, select all, open the "Metrolis" dialog, link its first row to every object (OK), open the
report dialog, show the preview page, regenerate it (Ctrl+R) and save the report workbook. A step is timed
from writing its command to reading the marker echoed after it, so the time is what the user waits for
(wall time, with the page cache warm after the first run). Sizes alternate within a repetition, the
first size changing from repetition to repetition. Prints the median of each step per size, the ratio
of the two sizes per step, the peak resident memory of each process, what it holds after each step at
the larger size (so that the step that makes the peak shows), and the goals:

- the four steps bound by grids (dialog, link, preview, regenerate) take at most twice load + import +
  save at the larger size;
- every step at the larger size takes at most 12 times its time at the smaller (ten times the objects);
- the job's peak at the larger size at most 1.25 times the peak its load reached.

Then the model load alone, at the larger size, as whole processes: `pelorin` loading the tower with the
plug-in, the host alone (the plug-in's path made to fail, the script going on), and `wc -l` on the same
file, the line scan the machine can do; each cold (the page cache dropped first, where the system lets
the benchmark) and warm (right after), the three sides taken in turn. Goals: the load with the plug-in
at most 4 times `wc -l` warm, and the plug-in adding at most a quarter to the host alone.

    bench/job_bench.py [--build DIR] [--sizes 10000,100000] [--repetitions 3] [--inputs DIR] [--load-only]
                       [--callgrind import,link,...]

With --callgrind it only counts the instructions of the named steps, once per size, under callgrind
(its instrumentation on only while those steps run): a measure of growth that a busy machine leaves alone.

Run it held to two CPUs as `taskset -c 0,1 bench/job_bench.py ...`: pelorin inherits the affinity.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from json_line import goal, print_line

STEPS = ["load", "import", "select all", "dialog", "link", "report", "preview", "regenerate", "save"]
GRID_STEPS = ["dialog", "link", "preview", "regenerate"]
FILE_STEPS = ["load", "import", "save"]


def commands(model, data, out):
    """The job's commands, step by step (a step's last command is the one it waits for)."""
    return [
        ("load", [f"model {model}"]),
        ("import", [f"answer open {data}", "click Import"]),
        ("select all", ["select all"]),
        ("dialog", ["click Metrolis"]),  # modal: the lines below drive it until it closes
        ("link", ["press FormManualAdd buttonOk"]),
        ("report", ["click Report"]),
        ("preview", ["key formExport Ctrl+Shift+Right"]),
        ("regenerate", ["key formExport Ctrl+R"]),
        ("save", ["shell nolaunch", f"answer save {out}", "press formExport buttonSave"]),
    ]


def memory_kib(pid, field="VmHWM"):
    """The process's peak (VmHWM) or present (VmRSS) resident memory."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def feed_step(proc, name, lines, errors):
    """Feeds a step's lines to a pelorin process that reads its script from standard input, with a marker
    echoed after them, and waits for the marker: answers the seconds from the first line written to the
    marker read, and what the process printed meanwhile. A process that ends first ends the benchmark,
    naming the step and its last errors."""
    marker = f"@@done {name}"
    start = time.perf_counter()
    proc.stdin.write("".join(line + "\n" for line in lines) + f"echo {marker}\n")
    proc.stdin.flush()
    printed = []
    for line in proc.stdout:
        if line.strip() == marker:
            return time.perf_counter() - start, printed
        printed.append(line.rstrip("\n"))
    proc.wait()
    sys.exit(f"pelorin ended during '{name}':\n" + "".join(errors[-20:]))


def run_job(pelorin, model, data, scratch, wrapper=(), around=None):
    """Runs the job once; wrapper goes before the program, around(step, pid, starting) brackets each step."""
    out = os.path.join(scratch, "job-report.xlsx")
    env = dict(os.environ, XDG_DATA_HOME=scratch, XDG_CONFIG_HOME=scratch)
    proc = subprocess.Popen([*wrapper, pelorin, "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, bufsize=1, env=env)
    errors = []
    reader = threading.Thread(target=lambda: errors.extend(proc.stderr), daemon=True)
    reader.start()
    times = {}
    resident = {}  # step: (resident after it, peak so far), MiB
    for step, lines in commands(model, data, out):
        if around:
            around(step, proc.pid, True)
        times[step], _ = feed_step(proc, step, lines, errors)
        resident[step] = (memory_kib(proc.pid, "VmRSS") / 1024.0, memory_kib(proc.pid) / 1024.0)
        if around:
            around(step, proc.pid, False)
    peak = memory_kib(proc.pid)
    proc.stdin.close()
    proc.wait()
    if wrapper:
        return times, peak / 1024.0, resident
    # The progress bar draws on standard error only on a terminal; anything else there is a fault.
    noise = [e for e in errors if e.strip()]
    if noise:
        print(f"  standard error: {len(noise)} lines, the first: {noise[0].rstrip()}")
    return times, peak / 1024.0, resident


def instructions(pelorin, model, data, steps, scratch):
    """The instructions each chosen step takes, counted by callgrind with its instrumentation on only
    during those steps: a count the other processes on the machine do not change."""
    profile = os.path.join(scratch, "callgrind.out")

    def control(pid, *arguments):
        subprocess.run(["callgrind_control", *arguments, str(pid)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)

    def around(step, pid, starting):
        if step not in steps:
            return
        if starting:
            control(pid, "-i", "on")
            control(pid, "-z")
        else:
            control(pid, "-d", step)
            control(pid, "-i", "off")

    wrapper = ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={profile}"]
    run_job(pelorin, model, data, scratch, wrapper, around)
    counts = {}
    for n, step in enumerate([s for s in STEPS if s in steps], start=1):
        with open(f"{profile}.{n}") as dump:
            counts[step] = next(int(line.split()[1]) for line in dump if line.startswith("summary:"))
    return counts


def count_instructions(pelorin, inputs, sizes, steps):
    with tempfile.TemporaryDirectory() as scratch:
        counts = {size: instructions(pelorin, *inputs[size], steps, scratch) for size in sizes}
    print()
    print("| step | " + " | ".join(f"{size:,} objects, millions of instructions" for size in sizes) +
          (" | ratio |" if len(sizes) == 2 else " |"))
    print("|---|" + "---:|" * (len(sizes) + (1 if len(sizes) == 2 else 0)))
    for step in [s for s in STEPS if s in steps]:
        row = f"| {step} | " + " | ".join(f"{counts[size][step] / 1e6:,.0f}" for size in sizes)
        if len(sizes) == 2:
            row += f" | {counts[sizes[1]][step] / counts[sizes[0]][step]:.1f}"
        print(row + " |")
    millions = {str(size): {step: count / 1e6 for step, count in counts[size].items()} for size in sizes}
    print_line("instructions of each step", millions=millions)


def drop_page_cache():
    """Drops the page cache where the system lets us; answers whether it did."""
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as control:
            control.write("3\n")
        return True
    except OSError:
        return False


def load_comparison(pelorin, model, repetitions, scratch):
    script = os.path.join(scratch, "load.pls")
    with open(script, "w") as out:
        out.write(f"model {model}\n")
    env = dict(os.environ, XDG_DATA_HOME=scratch, XDG_CONFIG_HOME=scratch)
    sides = {
        "pelorin with the plug-in": [pelorin, "--script", script],
        "pelorin alone": [pelorin, "--plugin", os.path.join(scratch, "no-plug-in"), "--keep-going",
                          "--script", script],
        "wc -l": ["wc", "-l", model],
    }
    times = {name: {"cold": [], "warm": []} for name in sides}
    dropped = True
    for rep in range(repetitions):
        names = list(sides)
        names = names[rep % len(names):] + names[:rep % len(names)]
        for name in names:
            for state in ("cold", "warm"):
                if state == "cold":
                    dropped = drop_page_cache() and dropped
                start = time.perf_counter()
                subprocess.run(sides[name], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                times[name][state].append(time.perf_counter() - start)
    print()
    print(f"model load, {os.path.getsize(model) / 1e6:.0f} MB, whole processes, medians of {repetitions}"
          + ("" if dropped else " (the page cache could not be dropped: the cold runs are not cold)"))
    print("| side | cold, s | warm, s |")
    print("|---|---:|---:|")
    med = {n: {st: statistics.median(times[n][st]) for st in ("cold", "warm")} for n in sides}
    for name in sides:
        print(f"| {name} | {med[name]['cold']:.2f} | {med[name]['warm']:.2f} |")
    plug, alone, scan = (med["pelorin with the plug-in"], med["pelorin alone"], med["wc -l"])
    over_scan, over_host = plug["warm"] / scan["warm"], plug["warm"] / alone["warm"]
    print(f"with the plug-in against wc -l, warm: {over_scan:.2f} times (goal: at most 4); "
          f"against the host alone: {over_host:.2f} warm, {plug['cold'] / alone['cold']:.2f} "
          f"cold (goal: at most 1.25)")
    print_line("model load, whole processes: with the plug-in, the host alone, wc -l",
               megabytes=os.path.getsize(model) / 1e6, cache_dropped=dropped, sides=med,
               goals=[goal("with the plug-in <= 4 times wc -l, warm", over_scan <= 4),
                      goal("with the plug-in <= 1.25 times the host alone, warm", over_host <= 1.25)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build-release"))
    parser.add_argument("--sizes", default="10000,100000")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--inputs", default=os.path.join(tempfile.gettempdir(), "metrolis-bench-job"))
    parser.add_argument("--load-only", action="store_true", help="only the model load comparison")
    parser.add_argument("--callgrind", metavar="STEPS",
                        help="only count the instructions of these steps (comma-separated) under callgrind")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    pelorin = os.path.join(args.build, "bin", "pelorin")
    maker = os.path.join(args.build, "bench", "bench_job_inputs")
    # The benchmarks' own Release folder, which make test does not build: say how to make it.
    for program in (pelorin, maker):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: make bench builds the Release folder build-release first; "
                     f"--build names another build folder")
    if args.callgrind and shutil.which("valgrind") is None:
        sys.exit("--callgrind needs valgrind, which scripts/install-deps does not install: apt-get install valgrind")
    inputs = {}
    for size in sizes:
        made = subprocess.run([maker, args.inputs, str(size)], check=True, capture_output=True, text=True)
        inputs[size] = made.stdout.split()
    print(f"CPUs usable: {len(os.sched_getaffinity(0))}; repetitions: {args.repetitions}")
    results = {size: {step: [] for step in STEPS} for size in sizes}
    peaks = {size: [] for size in sizes}
    residents = {size: [] for size in sizes}
    if args.callgrind:
        steps = args.callgrind.split(",")
        unknown = [s for s in steps if s not in STEPS]
        if unknown:
            sys.exit(f"no such step: {', '.join(unknown)} (steps: {', '.join(STEPS)})")
        count_instructions(pelorin, inputs, sizes, steps)
        return
    if args.load_only:
        with tempfile.TemporaryDirectory() as scratch:
            load_comparison(pelorin, inputs[sizes[-1]][0], args.repetitions, scratch)
        return
    with tempfile.TemporaryDirectory() as scratch:
        for rep in range(args.repetitions):
            order = sizes if rep % 2 == 0 else list(reversed(sizes))
            for size in order:
                times, peak, resident = run_job(pelorin, inputs[size][0], inputs[size][1], scratch)
                residents[size].append(resident)
                for step in STEPS:
                    results[size][step].append(times[step])
                peaks[size].append(peak)
                print(f"  repetition {rep + 1}, {size} objects: " +
                      ", ".join(f"{s} {times[s]:.2f}" for s in STEPS) + f"; peak {peak:.0f} MiB")
    med = {size: {step: statistics.median(results[size][step]) for step in STEPS} for size in sizes}
    print()
    print("| step | " + " | ".join(f"{size:,} objects, s" for size in sizes) +
          (" | ratio |" if len(sizes) == 2 else " |"))
    print("|---|" + "---:|" * (len(sizes) + (1 if len(sizes) == 2 else 0)))
    for step in STEPS:
        row = f"| {step} | " + " | ".join(f"{med[size][step]:.2f}" for size in sizes)
        if len(sizes) == 2:
            small, large = med[sizes[0]][step], med[sizes[1]][step]
            row += f" | {large / small:.1f}" if small > 0 else " | -"
        print(row + " |")
    print("| peak memory, MiB | " + " | ".join(f"{statistics.median(peaks[size]):.0f}" for size in sizes) +
          (" | |" if len(sizes) == 2 else " |"))
    largest = sizes[-1]
    print()
    print(f"memory at {largest:,} objects, MiB (medians): resident after each step / the peak so far")
    print("| " + " | ".join(STEPS) + " |")
    print("|" + "---:|" * len(STEPS))
    print("| " + " | ".join(
        f"{statistics.median(r[step][0] for r in residents[largest]):.0f} / "
        f"{statistics.median(r[step][1] for r in residents[largest]):.0f}" for step in STEPS) + " |")
    # The job's peak against the peak its load alone reached (the memory the model takes in the host).
    load_peak = statistics.median(r["load"][1] for r in residents[largest])
    job_peak = statistics.median(peaks[largest])
    print(f"the job's peak {job_peak:.0f} MiB against {load_peak:.0f} MiB after the load: "
          f"{job_peak / load_peak:.2f} times (goal: at most 1.25)")
    print_line(f"the job's peak at {largest:,} objects against its load's",
               cold={"median": job_peak / load_peak, "unit": "times"},
               peak_mib={"work": job_peak, "floor": load_peak},
               goals=[goal("at most 1.25 times", job_peak / load_peak <= 1.25)])
    for size in sizes:
        print_line(f"whole job at {size:,} objects",
                   processes=[{"label": f"medians of {args.repetitions}", "steps": med[size],
                               "peak_mib": statistics.median(peaks[size])}])
    grid = sum(med[largest][s] for s in GRID_STEPS)
    files = sum(med[largest][s] for s in FILE_STEPS)
    print()
    print(f"grid-bound steps at {largest:,}: {grid:.2f} s against load + import + save {files:.2f} s: "
          f"{grid / files:.2f} times (goal: at most 2)")
    print_line(f"grid-bound steps at {largest:,} objects against load + import + save",
               cold={"median": grid / files, "unit": "times"}, seconds={"grid": grid, "files": files},
               goals=[goal("at most 2 times", grid / files <= 2)])
    if len(sizes) == 2:
        worst = max(STEPS, key=lambda s: med[sizes[1]][s] / max(med[sizes[0]][s], 1e-9))
        ratio = med[sizes[1]][worst] / max(med[sizes[0]][worst], 1e-9)
        print(f"largest growth: {worst}, {ratio:.1f} times for {sizes[1] / sizes[0]:.0f} times the objects "
              f"(goal: at most 12)")
        print_line(f"growth of each step, {sizes[0]:,} to {sizes[1]:,} objects",
                   cold={"median": ratio, "unit": "times"}, note=f"largest: {worst}",
                   goals=[goal("every step at most 12 times", ratio <= 12)])
    with tempfile.TemporaryDirectory() as scratch:
        load_comparison(pelorin, inputs[largest][0], args.repetitions, scratch)


if __name__ == "__main__":
    main()
