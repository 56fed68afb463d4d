"""The designed filter's netlist simulated by ngspice against TAVIK's own
response: within 1 dB relative to Fc wherever TAVIK's selectivity is under
10 dB (6 dB for a single link), and the insertion loss at Fc within 0.3 dB of A0.  Prints the
comparison, the far-off spurious channel included.  Exit 77 without ngspice."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

DESIGNS = [
    ("defaults", {}),
    ("narrow, N=1", {"d0": 0.002, "m": 0.03, "n": 0.03, "Se": 20, "dFsp": 2000,
                     "Fstart": 9800, "Fend": 10200, "Fstep": 20}),
    ("narrow, N=2", {"d0": 0.002, "m": 0.03, "n": 0.03, "Se": 30, "dFsp": 3000,
                     "Fstart": 9800, "Fend": 10200, "Fstep": 20}),
    ("Se 20 dB, N=2", {"Se": 20}),
    ("Se 45 dB, N=4", {"Se": 45, "dFsp": 5000}),
    ("wide, 2 MHz", {"F": 2000, "Fc": 2000, "d0": 0.05, "Ck": 300, "Se": 30, "dFsp": 2000,
                     "Fstart": 1000, "Fend": 3000, "Fstep": 50}),
]


def simulate(deck_text, workdir):
    """ngspice in batch mode: frequency -> vdb(out); fails on any warning."""
    deck = os.path.join(workdir, "deck.cir")
    with open(deck, "w", encoding="utf-8") as f:
        f.write(deck_text)
    run = subprocess.run(["ngspice", "-b", deck], capture_output=True, text=True, timeout=60, cwd=workdir)
    output = run.stdout + run.stderr
    if run.returncode != 0 or re.search(r"warning|error", output, re.IGNORECASE):
        raise AssertionError("ngspice did not run the deck cleanly:\n" + output)
    points = {}
    for line in run.stdout.splitlines():
        m = re.match(r"^\d+\s+([-+0-9.eE]+)\s+([-+0-9.eE]+)", line)
        if m:
            points[float(m.group(1))] = float(m.group(2))
    return points


def nearest(points, f):
    key = min(points, key=lambda k: abs(k - f))
    assert abs(key - f) <= 1e-6 * f, (key, f)
    return points[key]


def main():
    tavik = sys.argv[1]
    if shutil.which("ngspice") is None:
        print("ngspice is not installed: skipped")
        return 77
    failures = []
    rows = []
    with tempfile.TemporaryDirectory() as workdir:
        for name, fields in DESIGNS:
            document = dict({"calculation": "filter"}, **fields)
            doc = os.path.join(workdir, "design.json")
            with open(doc, "w") as f:
                json.dump(document, f)
            deck = os.path.join(workdir, "filter.cir")
            run = subprocess.run([tavik, "batch", "--json", "--spice", deck, doc], capture_output=True, text=True,
                                 timeout=60)
            if run.returncode != 0:
                failures.append("%s: tavik batch failed: %s" % (name, run.stderr))
                continue
            results = json.loads(run.stdout)["results"]
            Fc = float(document.get("Fc", 10000)) * 1000
            with open(deck, encoding="utf-8") as f:
                text = f.read()
            vdb = simulate(text, workdir)
            loss_at_fc = -nearest(vdb, Fc)
            A0 = results["A0"]["value"]
            if abs(loss_at_fc - A0) > 0.3:
                failures.append("%s: insertion loss %.3f dB at Fc, A0 = %.3f dB" % (name, loss_at_fc, A0))
            # A single link is mismatched to R0 the most: there the model's
            # mismatch loss holds in the pass band and at its edges, and the
            # circuit's skirt is steeper than the model says beyond about 6 dB.
            N = int(results["N"]["value"])
            limit = 10 if N >= 2 else 6
            worst = 0.0
            for p in results["response"]:
                if p["Se"] < limit:
                    circuit = -nearest(vdb, p["f"]) - loss_at_fc
                    worst = max(worst, abs(circuit - p["Se"]))
                    if abs(circuit - p["Se"]) > 1:
                        failures.append("%s: at %.0f Hz the circuit gives %.3f dB, the model %.3f dB"
                                        % (name, p["f"], circuit, p["Se"]))
            # Far from the band: the spurious channel.
            Fsp = results["Fsp"]["value"]
            far = simulate(re.sub(r"^\.ac .*$", ".ac lin 1 %r %r" % (Fsp, Fsp), text, flags=re.M), workdir)
            rows.append((name, int(results["N"]["value"]), A0, loss_at_fc, worst, Fsp,
                         results["S_spurious"]["value"], -nearest(far, Fsp) - loss_at_fc))
    print("%-16s %2s %9s %9s %12s %10s %11s %11s" % ("design", "N", "A0 model", "A0 ckt", "max |dS|<10", "Fsp MHz",
                                                     "Ssp model", "Ssp ckt"))
    for r in rows:
        print("%-16s %2d %9.3f %9.3f %12.3f %10.3f %11.2f %11.2f" % (r[0], r[1], r[2], r[3], r[4], r[5] / 1e6, r[6], r[7]))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
