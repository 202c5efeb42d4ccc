"""The one machine-readable line a benchmark prints for each comparison it makes, beside its lines for
people: a JSON object on a line of its own, starting with {"bench": and the program's name, then
"comparison" and the comparison's name (bench/README.md lists the fields; bench/Json_line.h is its C++
twin). bench/run-table reads only these lines."""

import json
import math
import os
import sys


def _finite(value):
    """JSON has no infinity nor NaN: a figure without a meaning is null."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: _finite(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_finite(v) for v in value]
    return value


def goal(what, met, detail=""):
    return {"goal": what, "met": bool(met), **({"detail": detail} if detail else {})}


def print_line(comparison, **fields):
    line = {"bench": os.path.basename(sys.argv[0]), "comparison": comparison, **_finite(fields)}
    print(json.dumps(line, ensure_ascii=False, allow_nan=False), flush=True)
