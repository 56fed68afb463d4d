"""Benchmark figures of the web edition (printed by scripts/bench; not a test).

Download size of each file of web/dist (raw and gzip -9), the time from
navigation to the first complete screen on localhost, key to repainted screen
in the page (the page's own performance marks, from the key event to the frame
after the program has drawn its answer), and the peak JS heap, in headless
Chromium.  Goals: under 400 KB gzipped for our own files, first screen under
1.5 s, key to repaint under 30 ms.

Run: /usr/bin/python3 web/tests/bench_web.py <source dir> [runs]
"""

import functools
import gzip
import http.server
import json
import os
import statistics
import subprocess
import sys
import threading

OURS = ("index.html", "tavik.css", "tavik-page.js", "tavik.js", "tavik.wasm", "tavik.data")
LIBRARY = ("xterm.js", "xterm.css")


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

    handler = functools.partial(QuietHandler, directory=dist)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        url = "http://127.0.0.1:%d/" % server.server_address[1]
        out = subprocess.run(["node", os.path.join(source, "web", "tests", "page_driver.mjs"), "bench", url, str(runs)],
                             cwd=os.path.join(source, "web"), stdout=subprocess.PIPE, check=True, timeout=600).stdout
    finally:
        server.shutdown()
        server.server_close()
    figures = json.loads(out)
    first = figures["firstScreenMs"]
    keys = sorted(k for k in figures["keyToRepaintMs"] if k is not None)
    print("first complete screen: median %.0f ms, worst %.0f ms over %d loads   (goal: under 1500 ms)"
          % (statistics.median(first), max(first), len(first)))
    print("key to repainted screen: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms over %d keys   (goal: under 30 ms)"
          % (statistics.median(keys), keys[int(0.95 * (len(keys) - 1))], keys[-1], len(keys)))
    print("peak JS heap: %.1f MB" % (figures["peakHeapBytes"] / 1e6))


if __name__ == "__main__":
    main()
