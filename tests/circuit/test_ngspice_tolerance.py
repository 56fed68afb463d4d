"""The production run of the filter's parts (the batch field "tolerance")
against ngspice's own Monte Carlo loop on the netlist: ngspice draws one factor
for each kind of part a run (every C1, every L2 with its loss resistor, every
C2), uniform within the same tolerances, and measures the loss at Fc, at the
pass band's edge and at the spurious channel.  The two are independent samples
of 1000 runs each, so they are compared statistically: the yields within 0.08
(about four standard deviations of the difference of two yields near 0.5;
the yield against Se where the spurious channel is near enough to the band) and
the spread of A0 within 25 %.  The circuit's nominal selectivity differs from
the model's by a fixed amount (tests/circuit/test_ngspice.py), so the circuit's
yields are counted against the requirements moved by that amount.  Exit 77
without ngspice."""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import spice_run

RUNS = 1000
# The design, its tolerances and whether the yield against Se is compared.
# Far from the band the image-parameter model and the circuit part (the
# circuit attenuates 8 to 26 dB more), and so does the spread there: in the
# wide design, whose spurious channel lies at twice Fc, the circuit's yield
# against Se is about 0.83 where the model's is 0.91.  It is printed, not
# compared.
DESIGNS = [
    ("defaults, 5 %", {}, {"C": 5, "L": 5}, True),
    ("Se 45 dB, N=4, 2 % and 3 %", {"Se": 45, "dFsp": 5000, "Se07": 4}, {"C": 2, "L": 3}, True),
    ("wide, 2 MHz, 5 % and 10 %", {"F": 2000, "Fc": 2000, "d0": 0.05, "Ck": 300, "Se": 30, "dFsp": 2000,
                                   "Fstart": 1000, "Fend": 3000, "Fstep": 50}, {"C": 10, "L": 5}, False),
]
YIELD_LIMIT = 0.08
SPREAD_LIMIT = 0.25


def ngspice(deck_text, workdir):
    """The deck's output: a thousand runs take a while."""
    return spice_run.run_deck(deck_text, workdir, "run.cir", timeout=250)


def monte_carlo(deck, tolerance, frequencies, runs):
    """The deck with a control loop: per run one factor for C1, L2 (and its
    loss resistors) and C2; the loss at each frequency, one line a run."""
    elements = re.findall(r"^((?:CS|LP|RP|CP)\d+) \S+ \S+ (\S+)$", deck, flags=re.M)
    control = [".control", "set rndseed=1", "let run = 0", "while run < %d" % runs,
               "  let fac = 1 + %r*sunif(0)" % (tolerance["C"] / 100),
               "  let fal = 1 + %r*sunif(0)" % (tolerance["L"] / 100),
               "  let fa2 = 1 + %r*sunif(0)" % (tolerance["C"] / 100)]
    for name, value in elements:
        factor = {"CS": "fac", "LP": "fal", "RP": "fal", "CP": "fa2"}[name[:2]]
        control += ["  let val = %s*%s" % (value, factor), "  alter %s = $&val" % name]
    # Each analysis is a plot of its own (ac1, ac2, ...); the losses are read
    # from them by name once all have run.
    for i, f in enumerate(frequencies):
        control += ["  ac lin 1 %r %r" % (f, f), "  let loss = -vdb(out)", "  setplot const"]
        echo = " ".join("$&ac%d.loss" % (i + 1) for i in range(len(frequencies)))
    control += ["  echo \"run %s\"" % echo, "  destroy all", "  let run = run + 1", "end", "quit 0", ".endc"]
    return deck.replace(".end\n", "\n".join(control) + "\n.end\n")


def main():
    tavik = sys.argv[1]
    if shutil.which("ngspice") is None:
        print("ngspice is not installed: skipped")
        return 77
    failures = []
    print("%-28s %7s %7s %7s %7s %8s %8s" % ("design", "Y_Se", "ckt", "Y_Se07", "ckt", "sd A0", "ckt"))
    with tempfile.TemporaryDirectory() as workdir:
        for name, fields, tolerance, check_se in DESIGNS:
            document = dict({"calculation": "filter", "tolerance": dict(tolerance, runs=RUNS, seed=1)}, **fields)
            doc = os.path.join(workdir, "design.json")
            with open(doc, "w") as f:
                json.dump(document, f)
            deck_path = os.path.join(workdir, "filter.cir")
            run = subprocess.run([tavik, "batch", "--json", "--spice", deck_path, doc], capture_output=True,
                                 text=True, timeout=60)
            if run.returncode != 0:
                failures.append("%s: tavik batch failed: %s" % (name, run.stderr))
                continue
            out = json.loads(run.stdout)
            results, inputs = out["results"], out["inputs"]
            spread = results["tolerance"]
            with open(deck_path, encoding="utf-8") as f:
                deck = f.read()
            Fc = float(fields.get("Fc", 10000)) * 1000
            frequencies = [Fc, results["Fedge"]["value"], results["Fsp"]["value"]]
            nominal = monte_carlo(deck, {"C": 0, "L": 0}, frequencies, 1)
            rows = [list(map(float, l.split()[1:])) for l in ngspice(nominal, workdir).splitlines()
                    if l.startswith("run ")]
            a0, edge, spurious = rows[0]
            # The circuit's nominal selectivity less the model's.
            d_edge = (edge - a0) - results["S_edge"]["value"]
            d_spurious = (spurious - a0) - results["S_spurious"]["value"]
            Se, Se07 = inputs["Se"]["value"], inputs["Se07"]["value"]
            rows = [list(map(float, l.split()[1:])) for l in
                    ngspice(monte_carlo(deck, tolerance, frequencies, RUNS), workdir).splitlines()
                    if l.startswith("run ")]
            if len(rows) != RUNS:
                failures.append("%s: ngspice gave %d runs of %d" % (name, len(rows), RUNS))
                continue
            y_se = sum(1 for a, e, s in rows if s - a >= Se + d_spurious) / RUNS
            y_se07 = sum(1 for a, e, s in rows if e - a <= Se07 + d_edge) / RUNS
            mean = sum(r[0] for r in rows) / RUNS
            sd = math.sqrt(sum((r[0] - mean) ** 2 for r in rows) / RUNS)
            print("%-28s %7.3f %7.3f %7.3f %7.3f %8.3f %8.3f" % (name, spread["yield_Se"]["value"], y_se,
                                                                 spread["yield_Se07"]["value"], y_se07,
                                                                 spread["A0_sd"]["value"], sd))
            compared = [("yield against Se07", spread["yield_Se07"]["value"], y_se07)]
            if check_se:
                compared.append(("yield against Se", spread["yield_Se"]["value"], y_se))
            for what, model, circuit in compared:
                if abs(model - circuit) > YIELD_LIMIT:
                    failures.append("%s: %s %.3f, the circuit's %.3f" % (name, what, model, circuit))
            if abs(spread["A0_sd"]["value"] - sd) > SPREAD_LIMIT * sd:
                failures.append("%s: spread of A0 %.3f dB, the circuit's %.3f dB" % (name, spread["A0_sd"]["value"], sd))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
