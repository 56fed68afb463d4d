"""The web edition computes the native program's numbers.

The web build's long double is IEEE quad, the native one x87 extended; the
reports must still be the same bytes.  A node build of batch mode
(build-web/tavik-batch.js) and the native `tavik batch` are given the same
documents and their outputs compared: the dialogue/batch parity cases of the
unit tests, and random in-range cases of every calculation (Y-parameters of
bipolar and field-effect transistors, the allowable noise figure in each
receiver case, the real noise figure, the filter).  The fields a calculation
takes and the range of each are asked of the native program itself (its
"unknown field" and "out of range" messages), so that they follow the forms.

Each case is compared twice: its report (CP866, as the results file has it)
and its JSON (every computed quantity).  Prints the counts; exits 1 on any
difference.

Run: /usr/bin/python3 web/tests/numeric_identity.py <tavik> <tavik-batch.js> <source dir> [cases]
"""

import concurrent.futures
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

NATIVE = WEB = SOURCE_DIR = None
WORKDIR = None

PARITY = [
    {"calculation": "y-parameters", "kind": "bipolar", "F": 37.5, "transistor": "КТ368А"},
    {"calculation": "y-parameters", "kind": "field-effect", "F": 123.4,
     "transistor": {"name": "КП901", "R_zi": 5e9, "R_i": 25, "C_zio": 3.3, "S": 12.5}},
    {"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM", "Ea": 12, "Fv": 15, "rA": 50},
    {"calculation": "allowable-noise", "antenna": "matched", "modulation": "FM", "Pc": 0, "Ea": 2.5},
    {"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "AM"},
    {"calculation": "allowable-noise", "antenna": "matched", "modulation": "AM", "Pc": 3, "D": 500},
    {"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "AM", "f": 12,
     "kind": "bipolar", "transistor": "КТ339А"},
    {"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "FM", "f": 20,
     "kind": "field-effect", "transistor": "КП303Е"},
    {"calculation": "real-noise", "kind": "bipolar", "M": 0.3, "G_i": 0.02, "F": 25, "I_k": 2,
     "transistor": "КТ325В"},
    {"calculation": "real-noise", "kind": "bipolar", "G_i": 0, "transistor": "КТ315Б"},
    {"calculation": "real-noise", "kind": "field-effect", "transistor": {}},
    {"calculation": "filter", "F": 5000, "n": 0.2, "Ck": 120, "Fc": 5000, "dFsp": 4000, "Se": 40,
     "Nmax": 3, "Fstart": 4000, "Fend": 6000, "Fstep": 50},
]


def run(program, args, document):
    path = os.path.join(WORKDIR, "document.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False)
    command = ([program] if program == NATIVE else ["node", program]) + ["batch"] * (program == NATIVE) + args + [path]
    result = subprocess.run(command, cwd=WORKDIR, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def native_message(document):
    return run(NATIVE, [], document)[2]


# --- what a calculation takes, asked of the program -------------------------

def field_names(document, where=None):
    probe = json.loads(json.dumps(document))
    (probe if where is None else probe[where]).update({"zz": 1})
    message = native_message(probe)
    listed = re.search(r"the fields here are: (.*)", message)
    names = [n.strip() for n in listed.group(1).split(",")] if listed else []
    skip = {"calculation", "kind", "antenna", "modulation", "transistor", "name", "type"}
    return [n for n in names if n not in skip]


def field_range(document, name, where=None):
    probe = json.loads(json.dumps(document))
    (probe if where is None else probe[where])[name] = 1e30
    message = native_message(probe)
    found = re.search(r"allowed: (above )?(\S+) (?:to|up to) (\S+)", message)
    if not found:
        return None  # not asked in this case
    return float(found.group(2)), float(found.group(3)), bool(found.group(1))


def describe(document, where=None):
    ranges = {}
    for name in field_names(document, where):
        r = field_range(document, name, where)
        if r is not None:
            ranges[name] = r
    return ranges


def catalogue(kind):
    message = native_message({"calculation": "y-parameters", "kind": kind, "transistor": "?"})
    return [n.strip() for n in re.search(r"it lists: (.*)", message).group(1).split(",")]


# --- random cases ------------------------------------------------------------

def random_value(rng, low, high, above):
    """Log-uniform over a range of positive numbers, else uniform; typed with
    a few significant digits most of the time, with all of a double's now and
    then; the ends themselves sometimes."""
    pick = rng.random()
    if pick < 0.03 and not above:
        return low
    if pick < 0.06:
        return high
    if low > 0:
        value = math.exp(rng.uniform(math.log(low), math.log(high)))
    else:
        value = rng.uniform(low, high)
        if above and value <= low:
            value = high / 2
    if rng.random() < 0.8:
        value = float("%.*g" % (rng.randint(1, 5), value))
    value = min(max(value, low), high)
    if above and value <= low:
        value = (low + high) / 2
    return int(value) if value == int(value) and abs(value) < 1e15 else value


def transistor(rng, kind, names, object_ranges):
    if rng.random() < 0.5:
        return rng.choice(names)
    fields = {name: random_value(rng, *r) for name, r in object_ranges.items() if rng.random() < 0.7}
    return fields


def cases(rng, count, variant, ranges, kinds):
    out = []
    for _ in range(count):
        document = dict(variant)
        for name, r in ranges.items():
            if rng.random() < 0.8:
                document[name] = random_value(rng, *r)
        if "kind" in variant:
            names, object_ranges = kinds[variant["kind"]]
            document["transistor"] = transistor(rng, variant["kind"], names, object_ranges)
        out.append(document)
    return out


def outputs(program, chunk):
    """The reports (CP866, as the results file has them) and the JSON of a
    chunk of documents."""
    code, reports, message = run(program, ["--cp866"], chunk)
    json_out = run(program, ["--json"], chunk)[1]
    return code, reports, json_out, message


def differing_cases(chunk):
    """The documents of the chunk whose outputs differ, found by halving."""
    native, web = outputs(NATIVE, chunk)[1:3], outputs(WEB, chunk)[1:3]
    if native == web:
        return []
    if len(chunk) == 1:
        return chunk
    middle = len(chunk) // 2
    return differing_cases(chunk[:middle]) + differing_cases(chunk[middle:])


def accepted(document):
    """Whether the native program runs the document (random fields can break
    a rule between fields: the sweep's start above its end, ...)."""
    path = os.path.join(WORKDIR, "check-%d.json" % threading.get_ident())
    with open(path, "w", encoding="utf-8") as f:
        json.dump([document], f, ensure_ascii=False)
    result = subprocess.run([NATIVE, "batch", "--json", path], cwd=WORKDIR, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=60)
    return result.returncode == 0


def compare(documents):
    """Runs the documents in chunks; returns (same, differing, refused)."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        verdicts = list(pool.map(accepted, documents))
    runnable = [d for d, ok in zip(documents, verdicts) if ok]
    refused = len(documents) - len(runnable)
    same = differing = 0
    for start in range(0, len(runnable), 250):
        chunk = runnable[start:start + 250]
        if outputs(NATIVE, chunk)[0] != 0:
            raise RuntimeError("native batch failed on documents it ran one by one")
        found = differing_cases(chunk)
        for document in found:
            if differing < 5:
                print("DIFFERENT:", json.dumps(document, ensure_ascii=False))
            differing += 1
        same += len(chunk) - len(found)
    return same, differing, refused


def main():
    global NATIVE, WEB, SOURCE_DIR, WORKDIR
    NATIVE, WEB, SOURCE_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    WORKDIR = tempfile.mkdtemp(prefix="tavik-numbers-")
    try:
        for name in ("tavik_b.dat", "tavik_p.dat"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), WORKDIR)
        rng = random.Random(17)
        kinds = {}
        for kind in ("bipolar", "field-effect"):
            base = {"calculation": "y-parameters", "kind": kind, "transistor": {}}
            kinds[kind] = (catalogue(kind), describe(base, "transistor"))

        rows = [("dialogue/batch parity cases", PARITY)]
        for kind in ("bipolar", "field-effect"):
            variant = {"calculation": "y-parameters", "kind": kind}
            rows.append(("Y-parameters, " + kind, cases(rng, count, variant, describe(dict(variant, transistor=kinds[kind][0][0])), kinds)))
        for antenna in ("unmatched", "matched", "magnetic"):
            for modulation in ("FM", "AM"):
                variant = {"calculation": "allowable-noise", "antenna": antenna, "modulation": modulation}
                probe = dict(variant)
                if antenna == "magnetic":
                    probe.update(kind="bipolar", transistor=kinds["bipolar"][0][0])
                ranges = describe(probe)
                if antenna == "magnetic":
                    per_kind = []
                    for kind in ("bipolar", "field-effect"):
                        per_kind += cases(rng, count // 2, dict(variant, kind=kind), ranges, kinds)
                    generated = per_kind
                else:
                    generated = cases(rng, count, variant, ranges, kinds)
                    if antenna == "matched":  # the EMF is asked when the power is 0
                        for document in generated[: count // 4]:
                            document["Pc"] = 0
                rows.append(("allowable noise, %s antenna, %s" % (antenna, modulation), generated))
        for kind in ("bipolar", "field-effect"):
            variant = {"calculation": "real-noise", "kind": kind}
            rows.append(("real noise, " + kind, cases(rng, count, variant, describe(dict(variant, transistor=kinds[kind][0][0])), kinds)))
        filter_ranges = describe({"calculation": "filter"})
        # About half the random filter documents break a rule between fields
        # (the sweep's start above its end, ...): enough are made for `count`.
        rows.append(("filter", cases(rng, count * 5 // 2, {"calculation": "filter"}, filter_ranges, kinds)))

        total_same = total_differing = 0
        print("%-42s %8s %8s %8s" % ("calculation", "same", "differ", "refused"))
        for title, documents in rows:
            same, differing, skipped = compare(documents)
            total_same += same
            total_differing += differing
            print("%-42s %8d %8d %8d" % (title, same, differing, skipped))
        print("%-42s %8d %8d" % ("all", total_same, total_differing))
        print("%d passed, %d failed" % (total_same, total_differing))
        return 1 if total_differing else 0
    finally:
        shutil.rmtree(WORKDIR, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
