#!/usr/bin/python3
"""TAVIK benchmarks where the work grows with the input: the results viewer
on results files of 10^3 ... 10^7 lines beside `less` on their UTF-8 twins,
and batch mode beside the same formulas in numpy (bench/numpy_peer.py) and
a floor program of the sweep (bench/sweep_floor.cpp).

    /usr/bin/python3 bench/growth_bench.py <tavik binary> [runs] [--before <older tavik binary>]

Viewer, key for key beside a running less: Down (a line) and PgDn (a page),
each the time from the key written to the pseudo-terminal to the last byte of
the answer (the screen settled), median of 20 keys, and the CPU time per key
(/proc/<pid>/schedstat); then the time from the key that opens " Просмотр "
to the last byte of its first page, End (the last page), the peak memory
(VmHWM) and the memory after Esc (VmRSS); for less its start to its first
page, G (the last page) and its peak memory.  Batch: whole
processes, CPU time (user + system, getrusage of the child) and peak memory
(ru_maxrss), on one thread against the peer's one: 2,000 filter designs (one
document, UTF-8 reports to a file) beside numpy, and a 10^5-point Y sweep
written as a Touchstone file beside the to_chars floor; then the designs on
1, 2, 4 and 8 threads (wall time, and whether the output is the same), and a
JSON Lines stream of 10^6 calculations (peak memory).  Times are medians of
`runs` (default 3).  With --before the
older binary is measured too, for a before/after table.  Nothing is
asserted; goals that are not met are marked so.

Python standard library and Debian's python3-numpy.
"""

import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import terminal_bench as tb  # noqa: E402
import tmux_harness as h  # noqa: E402
from run_benchmarks import status  # noqa: E402  (VmHWM and VmRSS of a process, kB)

DATA_FILES = [os.path.join(SOURCE, "data", name) for name in ("tavik.hlp", "tavik_b.dat", "tavik_p.dat")]
ENV = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8", "DISPLAY": None, "WAYLAND_DISPLAY": None, "TAVIK_GRAPHICS": None}
VIEW_TITLE = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"
SIZES = tuple(int(s) for s in os.environ.get("TAVIK_GROWTH_SIZES", "1000 10000 100000 1000000 10000000").split())
END_KEY, PGDN, ESC, ENTER, SPACE = b"\x1b[4~", b"\x1b[6~", b"\x1b", b"\r", b" "
KEYS_TIMED = 20
FIRST_LINE = "Результаты расчета, строка первая"
LAST_LINE = "Последняя строка файла результатов"

VIEWER_KEY_GOAL = 1.2
VIEWER_MEMORY_GOAL_KB = 30 * 1024
DESIGNS = 2000
SWEEP_POINTS = 10 ** 5
FILTER_GOAL = 1.5   # CPU against numpy's
SWEEP_GOAL = 2.0    # CPU against the to_chars floor
THREADS = (1, 2, 4, 8)
STREAM_CALCULATIONS = 10 ** 6
STREAM_MEMORY_GOAL_KB = 100 * 1024


# --- files ---------------------------------------------------------------------

def results_files(folder, lines):
    """A results file of `lines` lines (CP866, CR LF) like a filter's
    response table, and its UTF-8 twin (LF) for less."""
    cp866 = os.path.join(folder, "results-%d.res" % lines)
    utf8 = os.path.join(folder, "results-%d.txt" % lines)
    if os.path.exists(cp866) and os.path.exists(utf8):
        return cp866, utf8
    block = []
    for k in range(1000):
        block.append("           %10.3f      %10.3f   кГц / дБ, точка таблицы %4d" % (9000 + k * 0.1, k * 0.037, k))
    body = "\n".join(block) + "\n"
    whole, rest = divmod(lines - 2, 1000)
    for path, encoding, end in ((cp866, "cp866", "\r\n"), (utf8, "utf-8", "\n")):
        chunk = body.replace("\n", end).encode(encoding)
        with open(path, "wb") as f:
            f.write((FIRST_LINE + end).encode(encoding))
            for _ in range(whole):
                f.write(chunk)
            if rest:
                f.write(("".join(line + end for line in block[:rest])).encode(encoding))
            f.write((LAST_LINE + end).encode(encoding))
    return cp866, utf8


# --- the viewer ------------------------------------------------------------------

def timed(r, data, until):
    sent = time.monotonic()
    r.send(data)
    _, last, _ = r.read_until_quiet(until, timeout=120)
    return (last - sent) * 1000


def cpu_ns(pid):
    """CPU time the process has run so far, ns (the scheduler's own count)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def key_for_key(r, key, count=KEYS_TIMED, first=None):
    """count presses of key, one at a time (each after the key `first`, not
    timed, where one is given): the median wall time from the key written to
    the pseudo-terminal to the last byte of the answer (the screen settled),
    and the program's CPU time per key, both ms."""
    walls = []
    cpu = 0
    for _ in range(count):
        if first:
            r.send(first)
            r.read_until_quiet(None, timeout=30)
        before = cpu_ns(r.pid)
        sent = time.monotonic()
        r.send(key)
        _, last, _ = r.read_until_quiet(None, timeout=30)
        cpu += cpu_ns(r.pid) - before
        if last is not None:
            walls.append((last - sent) * 1000)
    return median(walls), cpu / 1e6 / count


def tavik_viewer(binary, results, has_end):
    """Opens the results file in the program's viewer: first page, Down and
    PgDn key for key, End, Esc."""
    r = tb.Run(binary, env=ENV, files=DATA_FILES)
    try:
        r.read_until_quiet(tb.contains(h.ABOUT_TITLE, "ПРОБЕЛ"))
        r.send(SPACE)
        r.read_until_quiet(tb.contains(h.HELP_LEGEND))
        r.send(ESC)
        r.read_until_quiet(tb.contains(h.REGISTRATION_TITLE))
        r.send(ENTER * 3)
        r.read_until_quiet(lambda s: "ПРОБЕЛ" in s.split("\n")[-1])
        r.send(SPACE)
        r.read_until_quiet(tb.contains("ГЛАВНОЕ МЕНЮ", h.MAIN_MENU_ITEMS[-1].strip()))
        # The registration made Noname.res; the results file takes its place.
        target = os.path.join(r.workdir, "Noname.res")
        os.remove(target)
        os.symlink(results, target)
        r.send(r.cursor_key("B") * 5)
        r.read_until_quiet(None)
        before = status(r.pid)
        out = {"first_ms": timed(r, ENTER, tb.contains(VIEW_TITLE, FIRST_LINE))}
        # The cursor stands below the page's last line: Up takes it onto that
        # line, and Down from there scrolls the page by a line.
        out["down_ms"], out["down_cpu_ms"] = key_for_key(r, r.cursor_key("B"), first=r.cursor_key("A"))
        out["pgdn_ms"], out["pgdn_cpu_ms"] = key_for_key(r, PGDN)
        out["end_ms"] = timed(r, END_KEY, tb.contains(LAST_LINE)) if has_end else None
        out["peak_kb"] = status(r.pid)["VmHWM"]
        out["before_kb"] = before["VmRSS"]
        timed(r, ESC, lambda s: VIEW_TITLE not in s)
        out["after_esc_kb"] = status(r.pid)["VmRSS"]
        return out
    finally:
        r.close()


def less_viewer(results):
    env = dict(ENV, LESS=None, LESSOPEN=None, LESSCLOSE=None, LESSHISTFILE="-")
    r = tb.Run("/usr/bin/less", argv=["less", results], env=env)
    try:
        _, last, _ = r.read_until_quiet(tb.contains(FIRST_LINE), timeout=120)
        out = {"first_ms": (last - r.start) * 1000}
        out["down_ms"], out["down_cpu_ms"] = key_for_key(r, r.cursor_key("B"))
        out["pgdn_ms"], out["pgdn_cpu_ms"] = key_for_key(r, PGDN)
        out["end_ms"] = timed(r, b"G", tb.contains(LAST_LINE))
        out["peak_kb"] = status(r.pid)["VmHWM"]
        return out
    finally:
        r.close()


def median(values):
    values = sorted(v for v in values if v is not None)
    return values[len(values) // 2] if values else None


def medians(results):
    return {k: median([r[k] for r in results]) for k in results[0]}


# --- batch -----------------------------------------------------------------------

def whole_process(argv, stdin_path, stdout_path, cwd):
    """Wall time (ms), CPU time (ms, user and system of the process and its
    threads) and peak memory (kB) of one process."""
    with open(stdin_path, "rb") as fin, open(stdout_path, "wb") as fout:
        start = time.monotonic()
        p = subprocess.Popen(argv, stdin=fin, stdout=fout, stderr=subprocess.PIPE, cwd=cwd)
        _, status_code, usage = os.wait4(p.pid, 0)
        ms = (time.monotonic() - start) * 1000
        p.returncode = os.waitstatus_to_exitcode(status_code)
        err = p.stderr.read()
        p.stderr.close()
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (argv, err.decode(errors="replace")))
    return {"ms": ms, "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000, "kb": usage.ru_maxrss}


def measured(runs, argv, stdin_path, stdout_path, cwd):
    """Medians of `runs` runs."""
    results = [whole_process(argv, stdin_path, stdout_path, cwd) for _ in range(runs)]
    return {k: median([r[k] for r in results]) for k in results[0]}


def sweep_floor(binary):
    """The to_chars floor program built beside the program (bench/sweep_floor.cpp)."""
    path = os.path.join(os.path.dirname(binary), "bench", "tavik_sweep_floor")
    return path if os.path.exists(path) else None


def streams(binary):
    """Whether the binary has --threads and --jsonl (an older one may not)."""
    run = subprocess.run([binary, "batch", "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return b"--threads" in run.stdout and b"--jsonl" in run.stdout


def batch_runs(binary, runs, folder, floor):
    for path in DATA_FILES:
        shutil.copy(path, folder)
    designs = os.path.join(folder, "designs.json")
    with open(designs, "w") as f:
        json.dump([{"calculation": "filter", "Fc": 9000 + i} for i in range(DESIGNS)], f)
    sweep = os.path.join(folder, "sweep.json")
    with open(sweep, "w") as f:
        json.dump({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ315Б",
                   "F": {"from": 1, "to": 1 + 0.001 * (SWEEP_POINTS - 1), "step": 0.001}}, f)
    empty = os.path.join(folder, "empty")
    open(empty, "w").close()
    out = os.path.join(folder, "out")
    peer = os.path.join(HERE, "numpy_peer.py")
    result = {}
    new = streams(binary)
    one = ["--threads", "1"] if new else []  # an older binary: its own threads, CPU all the same
    # The designs on one thread against numpy's one thread, CPU against CPU.
    result["filter"] = measured(runs, [binary, "batch"] + one + [designs], empty, out, folder)
    result["filter_peer"] = measured(runs, [sys.executable, peer, "filter", str(DESIGNS)], empty, out, folder)
    result["sweep"] = measured(runs, [binary, "batch"] + one + [sweep], empty, out, folder)
    with open(out) as f:
        result["sweep_lines"] = sum(1 for _ in f) - 3
    result["sweep_peer"] = (measured(runs, [floor, str(SWEEP_POINTS)], empty, out, folder) if floor else None)
    if not new:
        return result
    # The designs on 1 ... 8 threads: wall time, and the same bytes on each.
    outputs = set()
    result["threads"] = {}
    for threads in THREADS:
        result["threads"][threads] = measured(runs, [binary, "batch", "--threads", str(threads), designs], empty,
                                              out, folder)
        with open(out, "rb") as f:
            outputs.add(hash(f.read()))
    result["same_output"] = len(outputs) == 1
    # A stream of 10^6 calculations (JSON Lines) to /dev/null: its peak memory.
    lines = os.path.join(folder, "stream.jsonl")
    with open(lines, "w") as f:
        for i in range(STREAM_CALCULATIONS):
            f.write('{"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM", "Ea": %d}\n'
                    % (1 + i % 50))
    result["stream"] = whole_process([binary, "batch", "--jsonl", lines], empty, os.devnull, folder)
    # The same short calculations on one thread: how far reading and writing
    # them lets the threads share the work.
    result["stream_one"] = whole_process([binary, "batch", "--threads", "1", "--jsonl", lines], empty, os.devnull,
                                         folder)
    os.remove(lines)
    return result


# --- the table ---------------------------------------------------------------------

def fmt(value, form="%.1f"):
    return "n/a" if value is None else form % value


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def main():
    args = sys.argv[1:]
    before = None
    if "--before" in args:
        i = args.index("--before")
        before = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if not args:
        sys.exit(__doc__)
    binary = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) > 1 else 3
    binaries = [("before", before), ("now", binary)] if before else [("now", binary)]
    folder = tempfile.mkdtemp(prefix="tavik-growth-")
    try:
        print("TAVIK growth benchmark: %s%s; %d runs each, medians" %
              (binary, " against " + before if before else "", runs))
        print()
        print("Results viewer beside less on the UTF-8 twin, key for key: Down (a line) and PgDn, ms from the key")
        print("written to the pseudo-terminal to the screen settled (median of %d keys), and CPU ms per key; the"
              % KEYS_TIMED)
        print("first page and End in ms (for less its start), memory in MB")
        w = "%-8s %-7s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %7s %6s %6s"
        print(w % ("lines", "build", "Down", "cpu", "PgDn", "cpu", "less↓", "cpu", "lessPg", "cpu", "↓/less",
                   "Pg/less", "first", "End", "peak", "lessMB"))
        goals = []
        for lines in SIZES:
            cp866, utf8 = results_files(folder, lines)
            theirs = medians([less_viewer(utf8) for _ in range(runs)])
            for label, program in binaries:
                big_and_old = label == "before" and lines >= 10 ** 7
                count = 1 if big_and_old else runs
                ours = medians([tavik_viewer(program, cp866, label == "now") for _ in range(count)])
                down_ratio = ratio(ours["down_ms"], theirs["down_ms"])
                pgdn_ratio = ratio(ours["pgdn_ms"], theirs["pgdn_ms"])
                print(w % (lines, label, fmt(ours["down_ms"], "%.2f"), fmt(ours["down_cpu_ms"], "%.2f"),
                           fmt(ours["pgdn_ms"], "%.2f"), fmt(ours["pgdn_cpu_ms"], "%.2f"),
                           fmt(theirs["down_ms"], "%.2f"), fmt(theirs["down_cpu_ms"], "%.2f"),
                           fmt(theirs["pgdn_ms"], "%.2f"), fmt(theirs["pgdn_cpu_ms"], "%.2f"),
                           fmt(down_ratio, "%.2f"), fmt(pgdn_ratio, "%.2f"), fmt(ours["first_ms"]),
                           fmt(ours["end_ms"]), fmt(ours["peak_kb"] / 1024), fmt(theirs["peak_kb"] / 1024)))
                if label == "now":
                    for key, r in (("Down", down_ratio), ("PgDn", pgdn_ratio)):
                        goals.append(("viewer %d lines: %s within %.1fx less key for key" % (lines, key, VIEWER_KEY_GOAL),
                                      r is not None and r <= VIEWER_KEY_GOAL))
                    goals.append(("viewer %d lines: peak memory under 30 MB" % lines,
                                  ours["peak_kb"] < VIEWER_MEMORY_GOAL_KB))
                    # "As fast as the first page": within the noise of a few ms.
                    goals.append(("viewer %d lines: End as fast as the first page" % lines,
                                  ours["end_ms"] is not None and ours["end_ms"] <= max(1.5 * ours["first_ms"],
                                                                                       ours["first_ms"] + 5)))
            for path in (cp866, utf8):
                os.remove(path)
        print()
        print("Batch, whole processes on one thread: CPU ms (user + system), peak MB, beside the same work")
        print("in numpy (one thread) and the sweep's to_chars floor (bench/sweep_floor.cpp)")
        w = "%-28s %-7s %9s %8s %9s %8s %10s"
        print(w % ("work", "build", "tavik CPU", "peak", "peer CPU", "peak", "CPU ratio"))
        for label, program in binaries:
            b = batch_runs(program, runs, folder, sweep_floor(binary))
            for name, title, peer, goal in (("filter", "%d filter designs" % DESIGNS, "numpy", FILTER_GOAL),
                                            ("sweep", "%d-point Y sweep" % SWEEP_POINTS, "floor", SWEEP_GOAL)):
                m, p = b[name], b[name + "_peer"]
                r = ratio(m["cpu_ms"], p and p["cpu_ms"])
                print(w % (title, label, fmt(m["cpu_ms"]), fmt(m["kb"] / 1024), fmt(p and p["cpu_ms"]),
                           fmt(p and p["kb"] / 1024), fmt(r, "%.2f")))
                if label == "now":
                    goals.append(("batch %s within %.1fx %s's CPU" % (title, goal, peer), r is not None and r <= goal))
            if b.get("sweep_lines") != SWEEP_POINTS:
                print("  (the sweep wrote %s points, not %d)" % (b.get("sweep_lines"), SWEEP_POINTS))
            if "threads" not in b:
                continue
            one = b["threads"][1]["ms"]
            print("  %d designs on n threads (wall ms, speed-up, CPU ms): %s" % (DESIGNS, ", ".join(
                "%d: %.0f %.2fx %.0f" % (t, m["ms"], one / m["ms"], m["cpu_ms"]) for t, m in b["threads"].items())))
            print("  the same output on every number of threads: %s" % ("yes" if b["same_output"] else "NO"))
            threads = min(8, os.cpu_count() or 1)
            stream_speed_up = b["stream_one"]["ms"] / b["stream"]["ms"]
            print("  a stream of %d calculations (JSON Lines): %.0f ms, %.0f ms CPU, peak %.1f MB; "
                  "on one thread %.0f ms (%.2fx on %d)" % (
                      STREAM_CALCULATIONS, b["stream"]["ms"], b["stream"]["cpu_ms"], b["stream"]["kb"] / 1024,
                      b["stream_one"]["ms"], stream_speed_up, threads))
            if label == "now":
                cores = os.cpu_count() or 1
                for t, m in b["threads"].items():
                    if 1 < t <= cores:
                        goals.append(("batch designs on %d threads at least %.2fx faster" % (t, 0.75 * t),
                                      one / m["ms"] >= 0.75 * t))
                goals.append(("batch output the same on 1 ... 8 threads", b["same_output"]))
                goals.append(("batch stream of %d calculations under 100 MB" % STREAM_CALCULATIONS,
                              b["stream"]["kb"] < STREAM_MEMORY_GOAL_KB))
                if threads > 1:
                    goals.append(("batch stream of short calculations on %d threads at least %.2fx faster" % (
                        threads, 0.75 * threads), stream_speed_up >= 0.75 * threads))
        print()
        print("Goals")
        for text, ok in goals:
            print("  %-60s %s" % (text, "met" if ok else "NOT MET"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
