#!/usr/bin/python3
"""The Python module beside batch mode: a Y-parameter sweep of 10^5 points in
one call of tavik.y_parameters (and of tavik.calculate) against the same
sweep through `tavik batch` in a process, CPU time against CPU time.

    /usr/bin/python3 bench/python_bench.py <build folder> [runs]

Batch: the user and system time of the whole process (its children's
rusage), writing the Touchstone file of Y, of S for 50 Ω, and the JSON.
Python: process_time() around the one call in this process (every thread of
it), the package imported and numpy loaded beforehand.  The least of `runs`
(default 5) of each.  Nothing is asserted; the goal -- the call costs at most
1.5 times the batch run -- is marked met or not.

Python standard library and Debian's python3-numpy.
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SWEEP = {"from": 0.01, "to": 1000, "step": 0.00999991}  # 100000 points
TRANSISTOR = "КТ368А"
GOAL = 1.5


def batch_cpu(binary, document_path, options, runs):
    """The least CPU seconds of `tavik batch OPTIONS DOCUMENT` > /dev/null."""
    best = None
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        with open(os.devnull, "wb") as null:
            subprocess.run([binary, "batch", *options, document_path], stdout=null, check=True,
                           cwd=os.path.join(SOURCE, "data"))
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best = cpu if best is None else min(best, cpu)
    return best


def call_cpu(call, runs):
    """The least CPU seconds of call() in this process, and its wall time then."""
    best = None
    for _ in range(runs):
        start, wall = time.process_time(), time.perf_counter()
        call()
        cpu, wall = time.process_time() - start, time.perf_counter() - wall
        if best is None or cpu < best[0]:
            best = (cpu, wall)
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        import numpy  # noqa: F401  (loaded before the first measurement)
        import tavik
    except ImportError as e:
        print(f"Python module: not measured ({e}; build with pybind11-dev and python3-dev)")
        return
    os.chdir(os.path.join(SOURCE, "data"))  # the catalogues, as the batch runs find them
    binary = os.path.join(build, "tavik")
    document = {"calculation": "y-parameters", "kind": "bipolar", "transistor": TRANSISTOR, "F": SWEEP}
    points = tavik.y_parameters(SWEEP, transistor=TRANSISTOR).f.size
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8", delete=False) as f:
        json.dump(document, f, ensure_ascii=False)
    try:
        batch = {
            "Touchstone Y": batch_cpu(binary, f.name, [], runs),
            "Touchstone S, 50 Ω": batch_cpu(binary, f.name, ["--touchstone", "s", "--z0", "50"], runs),
            "--json": batch_cpu(binary, f.name, ["--json"], runs),
        }
    finally:
        os.unlink(f.name)
    calls = [
        ("y_parameters(sweep)", lambda: tavik.y_parameters(SWEEP, transistor=TRANSISTOR), "Touchstone Y"),
        ("y_parameters(sweep, z0=50)", lambda: tavik.y_parameters(SWEEP, transistor=TRANSISTOR, z0=50),
         "Touchstone S, 50 Ω"),
        ("y_parameters(array of F)",
         lambda: tavik.y_parameters(numpy.arange(1, points + 1) * 0.01, transistor=TRANSISTOR), "Touchstone Y"),
        ("calculate(document)", lambda: tavik.calculate(document), "--json"),
    ]
    print(f"Python module beside batch mode: a Y sweep of {points} points, CPU seconds, least of {runs} runs")
    w = "  %-28s %9s   %-20s %9s %7s"
    print(w % ("call", "CPU s", "batch run", "CPU s", "ratio"))
    goals = []
    for title, call, against in calls:
        cpu, _ = call_cpu(call, runs)
        ratio = cpu / batch[against] if batch[against] else float("inf")
        print(w % (title, "%.3f" % cpu, against, "%.3f" % batch[against], "%.2f" % ratio))
        if title.startswith("y_parameters(sweep"):
            goals.append((f"{title} at most {GOAL}x batch's {against}", ratio <= GOAL))
    print("Goals")
    for text, ok in goals:
        print("  %-60s %s" % (text, "met" if ok else "NOT MET"))


if __name__ == "__main__":
    main()
