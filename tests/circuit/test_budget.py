"""The noise budget's cascade checked twice: against numpy's own Friis
evaluation of the stages it lists, and against ngspice's noise analysis of the
filter's netlist followed by a stand-in of the input stage -- a noiseless
input resistance R0 fed through a series noise resistance (F2 - 1)·R0, which
gives the stage's noise figure F2 from a source of R0, and a noiseless
voltage-controlled gain.  With every noisy resistor at one temperature the
ratio of the output noise to the source resistance's share is the cascade's
noise figure.  The filter's noise figure follows its available loss where the
budget takes its loss into R0 (A0), so the two agree within 0.2 dB.  Exit 77
without ngspice or numpy."""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import spice_run

RECEIVER = {"antenna": "unmatched", "modulation": "FM", "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 75}
BUDGETS = [
    ("defaults, K0", {}, {"kind": "bipolar", "F": 10, "transistor": {}}, {}),
    ("defaults, K1 and the rest", {}, {"kind": "bipolar", "F": 10, "transistor": {}},
     {"K": "K1", "rest_NF": 12, "rest_gain": 10}),
    ("Se 45 dB at 27 MHz, field-effect", {"F": 27000, "Fc": 27000, "d0": 0.008, "Ck": 30, "Se": 45, "dFsp": 10700,
                                         "Fstart": 25000, "Fend": 29000, "Fstep": 50},
     {"kind": "field-effect", "F": 27, "transistor": {}}, {}),
]
NGSPICE_LIMIT = 0.2  # dB


def friis(stages, np):
    F = np.array([10 ** (s["NF"]["value"] / 10) for s in stages])
    G = np.array([10 ** (s["gain"]["value"] / 10) for s in stages])
    preceding = np.concatenate(([1.0], np.cumprod(G)[:-1]))
    return F[0] + np.sum((F[1:] - 1) / preceding[1:])


def ngspice_cascade(deck, F2, Fc, workdir):
    """The filter's deck with the stand-in of the input stage in place of its
    load; the cascade's noise figure in dB."""
    R0 = float(re.search(r"^RL out 0 (\S+)$", deck, flags=re.M).group(1))
    stage = ["RN out x %r" % ((F2 - 1) * R0), "RIN x 0 %r noisy=0" % R0, "E1 y 0 x 0 10", "RY y 0 1k noisy=0"]
    deck = re.sub(r"^RL out 0 .*$", "\n".join(stage), deck, flags=re.M)
    parts = spice_run.output_noise(deck, "y", Fc, workdir, "budget.cir")
    return 10 * math.log10(sum(v * v for v in parts.values()) / parts["rs"] ** 2)


def main():
    tavik = sys.argv[1]
    try:
        import numpy as np
    except ImportError:
        print("numpy is not installed: skipped")
        return 77
    if shutil.which("ngspice") is None:
        print("ngspice is not installed: skipped")
        return 77
    failures = []
    print("%-34s %9s %9s %9s %9s %9s" % ("budget", "NF tavik", "numpy", "NF ckt", "Nadm", "margin"))
    with tempfile.TemporaryDirectory() as workdir:
        for name, filter_fields, stage, extra in BUDGETS:
            document = dict({"calculation": "noise-budget", "receiver": RECEIVER, "filter": filter_fields,
                             "stage": stage}, **extra)
            doc = os.path.join(workdir, "budget.json")
            with open(doc, "w") as f:
                json.dump(document, f)
            run = subprocess.run([tavik, "batch", "--json", doc], capture_output=True, text=True, timeout=60)
            if run.returncode != 0:
                failures.append("%s: tavik batch failed: %s" % (name, run.stderr))
                continue
            results = json.loads(run.stdout)["results"]
            nf = results["NF_cascade"]["value"]
            numpy_nf = 10 * np.log10(friis(results["stages"], np))
            if abs(numpy_nf - nf) > 1e-9:
                failures.append("%s: cascade %.12f dB, numpy's Friis %.12f dB" % (name, nf, numpy_nf))
            if abs(results["margin_dB"]["value"] - (results["Nadm"]["value"] - nf)) > 1e-9:
                failures.append("%s: the margin is not Nadm less the cascade" % name)
            # ngspice: the filter and the input stage (the rest of the receiver left out).
            filter_doc = dict({"calculation": "filter"}, **filter_fields)
            with open(doc, "w") as f:
                json.dump(filter_doc, f)
            deck_path = os.path.join(workdir, "filter.cir")
            subprocess.run([tavik, "batch", "--spice", deck_path, doc], check=True, capture_output=True, timeout=60)
            with open(deck_path, encoding="utf-8") as f:
                deck = f.read()
            Fc = float(filter_fields.get("Fc", 10000)) * 1000
            two = results["stages"][:2]
            circuit = ngspice_cascade(deck, 10 ** (two[1]["NF"]["value"] / 10), Fc, workdir)
            two_nf = 10 * np.log10(friis(two, np))
            print("%-34s %9.3f %9.3f %9.3f %9.3f %9.3f" % (name, nf, numpy_nf, circuit, results["Nadm"]["value"],
                                                           results["margin_dB"]["value"]))
            if abs(circuit - two_nf) > NGSPICE_LIMIT:
                failures.append("%s: filter and input stage %.3f dB by Friis, %.3f dB in ngspice" % (name, two_nf, circuit))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
