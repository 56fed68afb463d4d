"""Benchmark figures of the web edition (printed by scripts/bench; not a test).

Download size of each file of web/dist (raw and gzip -9); then, in headless
Chromium on localhost, the page beside a bare page that is xterm.js alone
writing the first frame the page's program writes (in one write) and answering
each key with the bytes the program answers it with (bench_driver.mjs records
them from the page, then loads each page in a fresh browser, in turns, with
the CPU as it is and throttled 4x).  For each: the first complete screen (from
navigation to after the browser has painted the frame that shows the first
frame), key to repainted screen (from the key event to after the paint of the
frame that shows the answer), and the page's peak JS heap.  The machine may be
loaded: the ratios of page to bare page, measured in the same rounds, are the
figures to read.  Goals: under 400 KB gzipped for our own files; first screen
and key to repaint (95th percentile) within 1.2x of the bare page, throttled
or not.

Run: /usr/bin/python3 web/tests/bench_web.py <source dir> [runs]
"""

import functools
import gzip
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

OURS = ("index.html", "tavik.css", "tavik-page.js", "tavik.js", "tavik.wasm", "tavik.data")
LIBRARY = ("xterm.js", "xterm.css")
GOAL_RATIO = 1.2


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def sizes(dist):
    rows = []
    for name in OURS + LIBRARY:
        with open(os.path.join(dist, name), "rb") as f:
            data = f.read()
        rows.append((name, len(data), len(gzip.compress(data, 9, mtime=0))))
    return rows


def percentile(values, fraction):
    values = sorted(values)
    return values[int(fraction * (len(values) - 1))]


def ratio_line(what, page, bare, unit="ms"):
    ratio = page / bare if bare > 0 else float("inf")
    verdict = "within" if ratio <= GOAL_RATIO else "over"
    return "  %-30s page %7.1f %s   bare %7.1f %s   ratio %.2f   (%s the goal of %.1fx)" % (
        what, page, unit, bare, unit, ratio, verdict, GOAL_RATIO)


def report(figures):
    print("The page's program wrote the first frame in %d bytes," % figures["firstFrameBytes"])
    keys = figures["keyBytes"]
    print("answered %d keys with %d to %d bytes (%d writes to the terminal in all)"
          % (len(keys), min(keys), max(keys), figures["writes"]))
    for throttling in ("1", "4"):
        page = figures["variants"]["page"][throttling]
        first = page["firstScreenMs"]
        keys = page["keyToRepaintMs"]
        print()
        print("CPU %s: the page: first complete screen median %.0f ms (worst %.0f) over %d loads; "
              "key to repaint median %.1f ms, 95th percentile %.1f ms, worst %.1f ms over %d keys"
              % ("as it is" if throttling == "1" else "throttled %sx" % throttling, statistics.median(first),
                 max(first), len(first), statistics.median(keys), percentile(keys, 0.95), max(keys), len(keys)))
        bare = figures["variants"]["bare"][throttling]
        bare_keys = bare["keyToRepaintMs"]
        print(" against the bare page (xterm.js alone, the same bytes, the same options):")
        print(ratio_line("first complete screen, median", statistics.median(first), statistics.median(bare["firstScreenMs"])))
        print(ratio_line("key to repaint, median", statistics.median(keys), statistics.median(bare_keys)))
        print(ratio_line("key to repaint, 95th percentile", percentile(keys, 0.95), percentile(bare_keys, 0.95)))
    print()
    print("peak JS heap of the page: %.1f MB" % (figures["peakHeapBytes"] / 1e6))


def main():
    source = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    dist = os.path.join(source, "web", "dist")
    rows = sizes(dist)
    print("TAVIK in the browser (web/dist, headless Chromium on localhost)")
    print("%-16s %10s %10s" % ("file", "bytes", "gzip -9"))
    for name, raw, packed in rows:
        print("%-16s %10d %10d" % (name, raw, packed))
    ours = [r for r in rows if r[0] in OURS]
    library = [r for r in rows if r[0] in LIBRARY]
    print("%-16s %10d %10d   (goal: under 400 KB gzipped)" % ("ours", sum(r[1] for r in ours), sum(r[2] for r in ours)))
    print("%-16s %10d %10d" % ("xterm.js", sum(r[1] for r in library), sum(r[2] for r in library)))
    print()

    # Served: the page (web/dist as it is) and, beside it, the library's files
    # for the bare pages the driver writes.
    root = tempfile.mkdtemp(prefix="tavik-bench-web-")
    server = None
    try:
        os.symlink(dist, os.path.join(root, "page"))
        for name in LIBRARY:
            os.symlink(os.path.join(dist, name), os.path.join(root, name))
        handler = functools.partial(QuietHandler, directory=root)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d/" % server.server_address[1]
        out = subprocess.run(["node", os.path.join(source, "web", "tests", "bench_driver.mjs"), base + "page/", root, base,
                              str(runs)], cwd=os.path.join(source, "web"), stdout=subprocess.PIPE, check=True,
                             timeout=1800).stdout
    finally:
        if server:
            server.shutdown()
            server.server_close()
        shutil.rmtree(root, ignore_errors=True)
    report(json.loads(out))


if __name__ == "__main__":
    main()
