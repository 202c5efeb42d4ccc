#!/usr/bin/env python3
"""Projects as large as the job takes, saved and opened again through new pelorin processes.

Each case builds its project in one process and saves it (A), then a second process opens A, tells no
message, and saves it again (B): the plug-in's entries and the host's stored changes of B must be those
of A byte for byte, so what the first process saved came back whole. The cases:

- 1,000,000 objects linked to the example workbook's rows (a row per entity type);
- 100,000 objects linked to a row with a 3,000-character description;
- a data table of 1,000,000 rows, from a project that holds it (the table as the plug-in writes it);
- 1,000,000 objects linked to the 3,000-character row, more than a project holds: the save refuses
  before it writes, the message says why, and the file saved before stays as it was;
- two crafted projects, each opened in a process of its own beside one opening the same project
  without the crafted entry: host's stored changes of 10,000,000 one-letter texts (29 KB packed), and a
  data table of 1,200 MiB of spaces (1.2 MB packed), past what the plug-in reads, which must be refused
  without being unpacked. What the crafted entry adds to the peak is held against its unpacked size.

Prints, per case, the seconds each step took (wall time, from the command to the marker echoed after
it), each process's peak resident memory (over its whole life, its exit included), the project's size
packed and unpacked, and whether the round trip held.

Then the open of a project of the job's tower (bench/job_bench.py's model) of 100,000 and of 1,000,000
objects, every object linked to the example workbook's first row, against the load of its model alone, each a process of its own, cold and warm, the sides in turn
(--repetitions times): the step's seconds, the exit's and the peak of each side, and each repetition's
ratios. Goals: the open at most 4 times the load, its peak at most 1.25 times the load's, the exit after
the open under a second. And the memory a link adds: 1,000,000 objects linked to one row, the resident
memory after the link against before it, per object, on bare products and on products that carry the
link's property set already (the plug-in's own part; goal: at most 0.5 KB), and the process's peak
against the load's alone.

    bench/project_bench.py [--build DIR] [--scale N] [--keep DIR] [--repetitions N] [NAME...]

--scale divides every count (for a quick look: --scale 100); NAME keeps the cases whose names hold it.
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from xml.sax.saxutils import escape

from job_bench import drop_page_cache, feed_step, memory_kib
from json_line import goal, print_line

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
ENTITIES = ["IfcWall", "IfcSlab", "IfcBeam", "IfcColumn", "IfcDoor"]


def write_model(path, objects, carried=None):
    """An IFC file of that many products without shapes, the entity types in turn. With carried, a list of
    (name, value) of one property set "Metrolis", every product carries that set: texts as labels, numbers
    as reals."""
    with open(path, "w") as out:
        out.write("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                  "FILE_NAME('bench.ifc','2026-12-17T00:00:00',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\n"
                  "ENDSEC;\nDATA;\n#1=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n")
        for i in range(objects):
            n = 100 + i
            out.write(f"#{n}={ENTITIES[i % len(ENTITIES)].upper()}('{n:022d}',$,'E{i}',$,$,$,$,$,$);\n")
        if carried:
            first = 100 + objects
            for k, (name, value) in enumerate(carried):
                try:
                    nominal = f"IFCREAL({float(value)!r})"
                except ValueError:
                    nominal = "IFCLABEL('" + value.replace("'", "''") + "')"
                out.write(f"#{first + k}=IFCPROPERTYSINGLEVALUE('{name}',$,{nominal},$);\n")
            pset = first + len(carried)
            refs = ",".join(f"#{first + k}" for k in range(len(carried)))
            out.write(f"#{pset}=IFCPROPERTYSET('{pset:022d}',$,'Metrolis',$,({refs}));\n")
            for chunk, start in enumerate(range(0, objects, 1000)):
                related = ",".join(f"#{100 + i}" for i in range(start, min(objects, start + 1000)))
                n = pset + 1 + chunk
                out.write(f"#{n}=IFCRELDEFINESBYPROPERTIES('{n:022d}',$,$,$,({related}),#{pset});\n")
        out.write("ENDSEC;\nEND-ISO-10303-21;\n")


def write_workbook(path, rows):
    """A data workbook (title row, column titles, data) with inline strings, as common libraries write it."""
    titles = ["Element IFC", "Class Metrolis", "BCCA code", "Uniclass code", "Unit of reference", "Description",
              "CO2 reference", "H2O reference", "Energy reference", "Budget reference"]

    def cell(column, row, value):
        ref = f"{chr(ord('A') + column)}{row}"
        if isinstance(value, str):
            return f'<c r="{ref}" t="inlineStr"><is><t>{escape(value)}</t></is></c>'
        return f'<c r="{ref}"><v>{value}</v></c>'

    lines = [[None, "Metrolis data workbook"], [None] + titles] + [[None] + r for r in rows]
    sheet = ['<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns='
             '"http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    for n, line in enumerate(lines, start=1):
        sheet.append(f'<row r="{n}">' + "".join(cell(c, n, v) for c, v in enumerate(line) if v is not None)
                     + "</row>")
    sheet.append("</sheetData></worksheet>")
    main = "http://schemas.openxmlformats.org/"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + main + 'package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + main + 'package/2006/'
                   'relationships"><Relationship Id="rId1" Type="' + main + 'officeDocument/2006/relationships/'
                   'officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="' + main + 'spreadsheetml/2006/main" '
                   'xmlns:r="' + main + 'officeDocument/2006/relationships"><sheets><sheet name="Data" '
                   'sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + main + 'package/2006/'
                   'relationships"><Relationship Id="rId1" Type="' + main + 'officeDocument/2006/relationships/'
                   'worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", "".join(sheet))


def write_table_project(path, model, rows):
    """A project holding a data table of that many rows, in the form the plug-in writes it."""
    units = ["u", "m", "m2", "m3"]
    parts = ['<?xml version="1.0" encoding="UTF-8"?><DataSheet ExcelPath="/data/large.xlsx" '
             f'vecDataRowsCount="{rows}"><DataRows>']
    for i in range(rows):
        parts.append(f'<DataRow ElementIFC="{ENTITIES[i % 5]}" classMetrolis="Class {i % 40}" BCCA="B{i:07d}" '
                     f'uniclass="Ss_{i % 90:02d}_10_{i % 70:02d}" unitOfRef="{units[i % 4]}" '
                     f'environmentalImpactCO2="{(i % 997) / 1000}" environmentalImpactH2O="{(i % 89) / 10}" '
                     f'environmentalImpactEnergy="{i % 3000}" budget="{(i % 5000) / 4}">'
                     f'<Description>Element {i}, as a catalogue describes it</Description></DataRow>')
    parts.append("</DataRows></DataSheet>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Pelorin/Model.txt", model)
        z.writestr("Metrolis/DataSheet.xml", "".join(parts))


def write_crafted_project(path, model, name, head, unit, count):
    """A project naming the model, with one entry of a head and a unit repeated, packed as it is made."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Pelorin/Model.txt", model)
        if name:
            with z.open(name, "w", force_zip64=True) as entry:
                entry.write(head)
                block = unit * max(1, (1 << 20) // len(unit))
                left = count
                while left > 0:
                    n = min(left, len(block) // len(unit))
                    entry.write(block[:n * len(unit)])
                    left -= n


class Run:
    """One pelorin process that ran steps (name, command lines): the seconds of each, what each printed
    and the memory resident after it, the seconds its exit took (from the end of its script to its end,
    the plug-in's unload among them) and its peak resident memory over its whole life, exit included."""

    def __init__(self, pelorin, steps, scratch):
        env = dict(os.environ, XDG_DATA_HOME=scratch, XDG_CONFIG_HOME=scratch)
        proc = subprocess.Popen([pelorin, "--keep-going", "--script", "-"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1, env=env)
        self.errors = []
        threading.Thread(target=lambda: self.errors.extend(proc.stderr), daemon=True).start()
        self.times, self.printed, self.resident = {}, {}, {}
        for name, lines in steps:
            self.times[name], self.printed[name] = feed_step(proc, name, lines, self.errors)
            self.resident[name] = memory_kib(proc.pid, "VmRSS") / 1024.0
        start = time.perf_counter()
        proc.stdin.close()
        threading.Thread(target=lambda: proc.stdout.read(), daemon=True).start()
        _, _, usage = os.wait4(proc.pid, 0)
        proc.returncode = 0  # reaped here, with its resource use
        self.exit = time.perf_counter() - start
        self.peak = usage.ru_maxrss / 1024.0
        # What a machine busy with other work changes least: the CPU time of the whole process.
        self.cpu = usage.ru_utime + usage.ru_stime


def run(pelorin, steps, scratch):
    """Runs the steps in one pelorin process; answers the seconds of each, the process's peak memory and
    what each step printed."""
    process = Run(pelorin, steps, scratch)
    return process.times, process.peak, process.printed, process.errors


def entries(path):
    with zipfile.ZipFile(path) as z:
        return {info.filename: hashlib.sha256(z.read(info.filename)).hexdigest() for info in z.infolist()
                if info.filename != "Pelorin/Model.txt"}, sum(info.file_size for info in z.infolist())


def link_steps(model, workbook, by_type):
    """Loads the model, imports the workbook and links rows: the first to every object, or with by_type
    the n-th row to the n-th entity type's objects."""
    steps = [("load", [f"model {model}"]), ("import", [f"answer open {workbook}", "click Import"])]
    link = []
    for n, entity in enumerate(ENTITIES if by_type else [None]):
        link += [f"select type {entity}" if entity else "select all", "click Metrolis"]
        link += ["key FormManualAdd Down"] * n + ["press FormManualAdd buttonOk"]
    return steps + [("link", link)]


def round_trip(pelorin, name, first_steps, scratch, report):
    a, b = os.path.join(scratch, "a.plx"), os.path.join(scratch, "b.plx")
    for path in (a, b):
        if os.path.exists(path):
            os.remove(path)
    times1, peak1, _, errors1 = run(pelorin, first_steps + [("save", [f"save {a}", "messages"])], scratch)
    times2, peak2, printed, errors2 = run(pelorin, [("open", [f"open {a}", "messages"]), ("save again", [f"save {b}"])],
                                         scratch)
    held = os.path.exists(a) and os.path.exists(b)
    if held:
        (stored_a, unpacked), (stored_b, _) = entries(a), entries(b)
        held = stored_a == stored_b and not [line for line in printed["open"] if line.strip()]
    report(name, [("first process", times1, peak1), ("second process", times2, peak2)],
           (os.path.getsize(a) / 2**20, unpacked / 2**20) if held else None,
           "saved and opened whole", held,
           "" if held else "; ".join((errors1 + errors2)[-3:] + printed.get("open", [])[-3:]))


def refused_save(pelorin, name, model, workbook, scratch, report):
    a = os.path.join(scratch, "refused.plx")
    steps = [("load", [f"model {model}"]), ("import", [f"answer open {workbook}", "click Import"]),
             ("save before", [f"save {a}"]), ("link", ["select all", "click Metrolis", "press FormManualAdd buttonOk"]),
             ("save", ["answer message 7", f"save {a}", "messages"])]
    if os.path.exists(a):
        os.remove(a)
    times, peak, printed, errors = run(pelorin, steps, scratch)
    # The file saved before the link, its map still empty.
    with zipfile.ZipFile(a) as z:
        kept = b'mapMetroliscount="0"' in z.read("Metrolis/Metrolismap.xml")
    # The plug-in's reason, then the host's refusal.
    said = [next((line for line in printed["save"] + errors if "more than" in line), ""),
            next((line for line in errors if "left as it was" in line), "")]
    ok = all(said) and kept
    report(name, [("one process", times, peak)], None, "refused before writing, the file kept", ok,
           " / ".join(s.strip() for s in said[:2]))


def crafted_open(pelorin, name, model, entry, head, unit, count, bound, scratch, report, refusal=""):
    """Opens a project with the crafted entry and one without it, each in a new process; the entry's cost
    is what it adds to the peak, against its unpacked size, at most bound times. With refusal, the open
    must tell it, naming the entry."""
    crafted = os.path.join(scratch, f"crafted-{entry.replace('/', '-')}-{count}.plx")
    plain = os.path.join(scratch, "crafted-none.plx")
    if not os.path.exists(crafted):
        write_crafted_project(crafted, model, entry, head, unit, count)
    write_crafted_project(plain, model, None, b"", b"", 0)
    unpacked = len(head) + len(unit) * count
    runs = []
    for label, path in (("without the entry", plain), ("with the entry", crafted)):
        times, peak, printed, errors = run(pelorin, [("open", [f"open {path}", "messages"])], scratch)
        runs.append((label, times, peak, printed["open"] + errors))
    added = runs[1][2] - runs[0][2]
    per_byte = added * 2**20 / unpacked
    said = " ".join(line.strip() for line in runs[1][3] if line.strip())[:300]
    met = per_byte <= bound and "bad_alloc" not in said and (not refusal or f"{entry}: {refusal}" in said)
    report(name, [(label, times, peak) for label, times, peak, _ in runs],
           (os.path.getsize(crafted) / 2**20, unpacked / 2**20),
           f"the entry adds at most {bound:g} times its unpacked size to the peak"
           + (", refused with its name" if refusal else ""), met,
           f"{per_byte:.2f} times" + (f"; {said}" if said else ""), peak_per_byte=per_byte)
def open_against_load(pelorin, name, model, project, repetitions, scratch):
    """The project's open against the load of its model alone, each a pelorin process of its own, cold
    (the page cache dropped first, where the system lets the benchmark) and warm (right after), the two
    sides in turn. Prints the medians of each side's step, exit and peak, and the ratios of each
    repetition (open over load), whose medians the goals read."""
    sides = {"model load": [("step", [f"model {model}"])], "project open": [("step", [f"open {project}", "messages"])]}
    seen = {side: {state: [] for state in ("cold", "warm")} for side in sides}
    ratios = {state: {"time": [], "peak": []} for state in ("cold", "warm")}
    dropped = True
    for rep in range(repetitions):
        order = list(sides) if rep % 2 == 0 else list(reversed(sides))
        taken = {}
        for side in order:
            for state in ("cold", "warm"):
                if state == "cold":
                    dropped = drop_page_cache() and dropped
                process = Run(pelorin, sides[side], scratch)
                if side == "project open" and [line for line in process.printed["step"] if line.strip()]:
                    sys.exit(f"{name}: the open told: " + "; ".join(process.printed["step"][-3:]))
                seen[side][state].append((process.times["step"], process.exit, process.peak, process.cpu))
                taken[side, state] = seen[side][state][-1]
        for state in ("cold", "warm"):
            load, opened = taken["model load", state], taken["project open", state]
            ratios[state]["time"].append(opened[0] / load[0])
            ratios[state]["peak"].append(opened[2] / load[2])
    med = {side: {state: [statistics.median(v[i] for v in seen[side][state]) for i in range(4)]
                  for state in seen[side]} for side in sides}
    print(name + ("" if dropped else " (the page cache could not be dropped: the cold runs are not cold)"))
    for side in sides:
        for state in ("cold", "warm"):
            step, exit_seconds, peak, cpu = med[side][state]
            print(f"  {side}, {state}: {step:.2f} s, exit {exit_seconds:.2f} s, peak {peak:.0f} MiB; "
                  f"the whole process's CPU time {cpu:.2f} s")
    ratio = {state: {k: statistics.median(v) for k, v in ratios[state].items()} for state in ratios}
    for state in ("cold", "warm"):
        print(f"  open against load, {state}: {ratio[state]['time']:.2f} times the time, "
              f"{ratio[state]['peak']:.2f} times the peak (medians of each repetition's ratio)")
    exit_seconds = max(med["project open"][state][1] for state in ("cold", "warm"))
    goals = [goal("open at most 4 times the load, cold and warm", max(ratio[s]["time"] for s in ratio) <= 4),
             goal("peak at most 1.25 times the load's", max(ratio[s]["peak"] for s in ratio) <= 1.25),
             goal("exit after the open under a second", exit_seconds < 1)]
    for g in goals:
        print(f"  {'' if g['met'] else 'NOT '}{g['goal']}", flush=True)
    print_line(name, cold={"median": ratio["cold"]["time"], "min": min(ratios["cold"]["time"]),
                           "max": max(ratios["cold"]["time"]), "of_medians":
                           med["project open"]["cold"][0] / med["model load"]["cold"][0]},
               warm={"median": ratio["warm"]["time"], "min": min(ratios["warm"]["time"]),
                     "max": max(ratios["warm"]["time"]), "of_medians":
                     med["project open"]["warm"][0] / med["model load"]["warm"][0]},
               floor="the model load alone", cache_dropped=dropped,
               processes=[{"label": f"{side}, {state}", "steps": {"step": med[side][state][0],
                                                                   "exit": med[side][state][1]},
                           "peak_mib": med[side][state][2], "cpu_s": med[side][state][3]}
                          for side in sides for state in ("cold", "warm")],
               goals=goals)


def link_memory(pelorin, name, model, workbook, objects, scratch):
    """The memory a link adds: the model loaded and the workbook imported, every object linked to the
    workbook's first row; the resident memory after the link against before it, per object, and the
    process's peak against the peak of the load. Twice: on the model of bare products, where the host
    makes each object's set "Metrolis" and its fifteen properties, and on the same products carrying that
    set already, with the values the link writes, where the host changes them in place: what is left is
    the plug-in's own part of a link (and the host's record that the set changed)."""
    def added(model):
        process = Run(pelorin, linked_to_first_row(model, workbook), scratch)
        return process, process.resident["link"] - process.resident["select all"]

    process, whole = added(model)
    _, own = added(carrying_model(pelorin, workbook, objects, scratch))
    load_peak = Run(pelorin, [("load", [f"model {model}"])], scratch).peak
    per_link, own_per_link = whole * 2**20 / objects, own * 2**20 / objects
    print(name)
    print(f"  the link adds {whole:.0f} MiB, {per_link:.0f} bytes a link; on objects that carry the set already "
          f"{own:.0f} MiB, {own_per_link:.0f} bytes a link (the plug-in's own part); the process's peak "
          f"{process.peak:.0f} MiB against {load_peak:.0f} MiB for the load alone: {process.peak / load_peak:.2f} "
          "times")
    # Pelorin keeps the properties a plug-in writes as it keeps any other; what the plug-in answers for is
    # its own part. The job's peak against its load's is judged on the job's own model
    # (bench/job_bench.py): a model of bare products, as here, takes so little that the links outweigh it.
    goals = [goal("a link in at most 0.5 KB, the plug-in's own part", own_per_link <= 512,
                  f"{own_per_link:.0f} bytes; with the host's fifteen new properties {per_link:.0f} bytes")]
    for g in goals:
        print(f"  {'' if g['met'] else 'NOT '}{g['goal']}: {g['detail']}", flush=True)
    print_line(name, peak_mib={"work": whole, "floor": load_peak, "process": process.peak},
               memory={"bytes_per_link": per_link, "plugin_bytes_per_link": own_per_link}, steps=process.times,
               goals=goals)


def linked_to_first_row(model, workbook):
    """Loads the model, imports the workbook, selects every object and links it to the first row: the
    selection a step of its own, so that the memory before the link shows."""
    return [("load", [f"model {model}"]), ("import", [f"answer open {workbook}", "click Import"]),
            ("select all", ["select all"]), ("link", ["click Metrolis", "press FormManualAdd buttonOk"])]


def carrying_model(pelorin, workbook, objects, scratch):
    """The bare model's products, each carrying the set "Metrolis" with what a link to the workbook's first
    row writes: read off one object linked so, made once."""
    path = os.path.join(scratch, f"walls-{objects}-metrolis.ifc")
    if os.path.exists(path):
        return path
    one = os.path.join(scratch, "walls-1.ifc")
    write_model(one, 1)
    steps = linked_to_first_row(one, workbook)
    wall = Run(pelorin, steps + [("objects", ["objects IfcWall"])], scratch).printed["objects"][0].split("\t")[0]
    # The id is the host's: known only once the model is loaded, and the same in every process.
    listed = Run(pelorin, steps + [("properties", [f"properties {wall}"])], scratch).printed["properties"]
    carried = [(fields[1], fields[2]) for fields in (line.split("\t") for line in listed) if fields[0] == "Metrolis"]
    write_model(path, objects, carried)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-release"))
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--keep", help="keeps the generated inputs in this folder")
    parser.add_argument("--repetitions", type=int, default=3, help="of the open against the model load")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    pelorin = os.path.join(args.build, "bin", "pelorin")
    if not os.path.exists(pelorin):
        pelorin = os.path.join(args.build, "pelorin")
    million, hundred_thousand = 1000000 // args.scale, 100000 // args.scale
    scratch = args.keep or tempfile.mkdtemp(prefix="project-bench-")
    os.makedirs(scratch, exist_ok=True)

    def report(name, processes, project, verdict, met, detail, **more):
        """Prints a case for people and as its JSON line; project: its size packed and unpacked, MiB."""
        print(name)
        for label, times, peak in processes:
            print(f"  {label}: " + ", ".join(f"{step} {seconds:.2f} s" for step, seconds in times.items())
                  + f"; peak {peak:.0f} MiB")
        if project:
            print(f"  project: {project[0]:.0f} MiB packed, {project[1]:.0f} MiB unpacked")
        print(f"  {'' if met else 'NOT '}{verdict}" + (f": {detail}" if detail else ""), flush=True)
        fields = {"processes": [{"label": label, "steps": times, "peak_mib": peak} for label, times, peak in processes],
                  "goals": [goal(verdict, met, detail)]}
        if project:
            fields["project_mib"] = {"packed": project[0], "unpacked": project[1]}
            print(f"  peak of the last process against the unpacked project: "
                  f"{more.setdefault('peak_per_byte', processes[-1][2] / project[1]):.2f} times")
        print_line(name, **fields, **more)

    def model(objects):
        path = os.path.join(scratch, f"walls-{objects}.ifc")
        if not os.path.exists(path):
            write_model(path, objects)
        return path

    example = os.path.join(SOURCE, "examples", "data.xlsx")
    long_row = os.path.join(scratch, "long-description.xlsx")
    if not os.path.exists(long_row):
        write_workbook(long_row, [["IfcWall", "Walls", "EFH010", "Ss_25_10_30", "m2",
                                   ("Brick wall, 24 cm, rendered both sides. " * 80)[:3000], 0.0512, 0.083, 612.5,
                                   48.9]])
    cases = [
        (f"{million:,} objects linked to the example workbook's rows",
         lambda: round_trip(pelorin, cases[0][0], link_steps(model(million), example, True), scratch, report)),
        (f"{hundred_thousand:,} objects linked to a row of a 3,000-character description",
         lambda: round_trip(pelorin, cases[1][0], link_steps(model(hundred_thousand), long_row, False), scratch,
                            report)),
        (f"a data table of {million:,} rows",
         lambda: table_case()),
        (f"{million:,} objects linked to a row of a 3,000-character description (more than a project holds)",
         lambda: refused_save(pelorin, cases[3][0], model(million), long_row, scratch, report)),
        ("a crafted project's stored changes of 10,000,000 one-letter texts",
         lambda: crafted_open(pelorin, cases[4][0], model(100), "Pelorin/Properties.txt",
                              b"Pelorin properties 2\n", b'"a\n', 10000000 // args.scale, 4, scratch, report)),
        ("a crafted project's data table of 1,200 MiB of spaces",
         lambda: crafted_open(pelorin, cases[5][0], model(100), "Metrolis/DataSheet.xml", b"", b" " * 4096,
                              1200 * 256 // args.scale, 0.05 if args.scale == 1 else 4, scratch, report,
                              # Scaled down, the table is within what the plug-in reads.
                              "the entry is 1200 MiB, larger than any project holds" if args.scale == 1 else "")),
    ]

    def table_case():
        project = os.path.join(scratch, f"table-{million}.plx")
        if not os.path.exists(project):
            write_table_project(project, model(100), million)
        round_trip(pelorin, cases[2][0], [("open generated", [f"open {project}", "messages"])], scratch, report)

    def tower(objects):
        """The job's tower of about that many objects (bench/job_bench.py's model), made once."""
        maker = os.path.join(args.build, "bench", "bench_job_inputs")
        made = subprocess.run([maker, scratch, str(objects)], check=True, capture_output=True, text=True)
        return made.stdout.split()[0]

    def linked_project(objects):
        """A project of the tower, every object linked to the example workbook's first row, made once."""
        project = os.path.join(scratch, f"tower-linked-{objects}.plx")
        if not os.path.exists(project):
            run(pelorin, link_steps(tower(objects), example, False) + [("save", [f"save {project}"])], scratch)
        return project

    for objects in (hundred_thousand, million):
        name = f"project open of the job's tower of {objects:,} objects, all linked, against its load alone"
        cases.append((name, lambda objects=objects, name=name: open_against_load(
            pelorin, name, tower(objects), linked_project(objects), args.repetitions, scratch)))
    cases.append((f"memory a link adds, {million:,} objects",
                  lambda: link_memory(pelorin, f"memory a link adds, {million:,} objects", model(million), example,
                                      million, scratch)))

    for name, case in cases:
        if not args.names or any(word in name for word in args.names):
            case()
    return 0


if __name__ == "__main__":
    sys.exit(main())
