"""The designed filter's netlist simulated by ngspice against TAVIK's own
response: relative to Fc within BAND_LIMIT in the pass band (the model under
3 dB) and SKIRT_LIMIT on the skirts wherever TAVIK's selectivity is under 10 dB
(6 dB for a single link), and the insertion loss at Fc within 0.3 dB of A0.
The same deck's noise analysis at Fc: the passive filter's noise figure (the
load's own noise left out, every resistor at one temperature) is its loss at Fc
within 0.2 dB -- the noise figure follows the available power, the loss the
power into R0 -- and, corrected for the output's mismatch, within 0.01 dB; which
holds only where .noise sees the same loss resistors as .ac.  Prints the
comparison, the far-off spurious channel included.  Exit 77 without ngspice."""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import spice_run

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
    ("long wave, 200 kHz", {"F": 200, "Fc": 200, "d0": 0.02, "Ck": 500, "Gs": 0.001, "g11": 0.0005,
                            "Se": 30, "dFsp": 50, "Fstart": 150, "Fend": 250, "Fstep": 2}),
    ("medium wave, 1 MHz", {"F": 1000, "Fc": 1000, "d0": 0.01, "Ck": 200, "Gs": 0.005, "g11": 0.001,
                            "Se": 35, "dFsp": 465, "Fstart": 800, "Fend": 1200, "Fstep": 5}),
    ("short wave, 27 MHz", {"F": 27000, "Fc": 27000, "d0": 0.008, "Ck": 30, "Se": 40, "dFsp": 10700,
                            "Fstart": 25000, "Fend": 29000, "Fstep": 50}),
    ("FM band, 100 MHz", {"F": 100000, "Fc": 100000, "d0": 0.01, "Ck": 15, "m": 0.05, "n": 0.05,
                          "Se": 30, "dFsp": 21400, "Fstart": 90000, "Fend": 110000, "Fstep": 200, "R0": 50}),
    ("R0 50, 10 MHz", {"R0": 50, "Se": 40}),
]


# How far the circuit's selectivity (relative to Fc) may lie from the model's:
# in the pass band (the model under 3 dB) and on the skirts.  The loss
# resistors are fixed at Fc, so the circuit's quality falls below the
# model's 1/de under Fc and rises above it over Fc.
BAND_LIMIT = 1.0
SKIRT_LIMIT = 2.0


def simulate(deck_text, workdir):
    """ngspice in batch mode: frequency -> vdb(out); fails on any warning."""
    points = {}
    for line in spice_run.run_deck(deck_text, workdir).splitlines():
        m = re.match(r"^\d+\s+([-+0-9.eE]+)\s+([-+0-9.eE]+)", line)
        if m:
            points[float(m.group(1))] = float(m.group(2))
    return points


def noise_figure(deck_text, Fc, workdir):
    """The filter's noise figure at Fc in dB from ngspice's .noise (the output
    noise of every element but the load, over that of the source resistance)
    and the transducer loss it gives."""
    # Each element's output noise in V/sqrt(Hz): the total is their root sum of squares.
    parts = spice_run.output_noise(deck_text, "out", Fc, workdir)
    filter_noise = sum(v * v for k, v in parts.items() if k != "rl")
    # The noise figure is the loss of the available power; the load's own
    # noise gives the output's mismatch, 1 - |G|^2 = (e^2 - e_RL^2) / (kT RL)
    # with e^2 the whole output noise, and with it the transducer loss, which
    # is what -vdb(out) measures.
    kT = 1.380649e-23 * 300.15
    RL = float(re.search(r"^RL out 0 (\S+)", deck_text, flags=re.M).group(1))
    mismatch = filter_noise / (kT * RL)
    figure = 10 * math.log10(filter_noise / parts["rs"] ** 2)
    return figure, figure - 10 * math.log10(mismatch)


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
            nf, noise_loss = noise_figure(text, Fc, workdir)
            if abs(nf - loss_at_fc) > 0.2 or abs(noise_loss - loss_at_fc) > 0.01:
                failures.append("%s: noise figure %.3f dB at Fc (a transducer loss of %.3f dB), loss %.3f dB"
                                % (name, nf, noise_loss, loss_at_fc))
            # A single link is mismatched to R0 the most: there the model's
            # mismatch loss holds in the pass band and at its edges, and the
            # circuit's skirt is steeper than the model says beyond about 6 dB.
            N = int(results["N"]["value"])
            limit = 10 if N >= 2 else 6
            worst = worst_band = 0.0
            for p in results["response"]:
                if p["Se"] < limit:
                    circuit = -nearest(vdb, p["f"]) - loss_at_fc
                    worst = max(worst, abs(circuit - p["Se"]))
                    if p["Se"] < 3:
                        worst_band = max(worst_band, abs(circuit - p["Se"]))
                    if abs(circuit - p["Se"]) > (BAND_LIMIT if p["Se"] < 3 else SKIRT_LIMIT):
                        failures.append("%s: at %.0f Hz the circuit gives %.3f dB, the model %.3f dB"
                                        % (name, p["f"], circuit, p["Se"]))
            # Far from the band: the spurious channel.
            Fsp = results["Fsp"]["value"]
            far = simulate(re.sub(r"^\.ac .*$", ".ac lin 1 %r %r" % (Fsp, Fsp), text, flags=re.M), workdir)
            rows.append((name, int(results["N"]["value"]), A0, loss_at_fc, nf, worst_band, worst, Fsp,
                         results["S_spurious"]["value"], -nearest(far, Fsp) - loss_at_fc))
    print("%-19s %2s %9s %9s %9s %11s %12s %10s %10s %10s" % ("design", "N", "A0 model", "A0 ckt", "NF ckt",
                                                               "max |dS|<3", "max |dS|<10", "Fsp MHz", "Ssp model",
                                                               "Ssp ckt"))
    for r in rows:
        print("%-19s %2d %9.3f %9.3f %9.3f %11.3f %12.3f %10.3f %10.2f %10.2f"
              % (r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7] / 1e6, r[8], r[9]))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
