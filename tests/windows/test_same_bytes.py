"""The Windows program gives the Linux program's bytes.

tavik.exe (cross-built by scripts/build-windows) runs under wine and the
native `tavik batch` runs beside it on the same random documents of every
calculation -- the generators of the web edition's identity test
(web/tests/numeric_identity.py): Y-parameters of both kinds of transistor,
the allowable noise figure in every receiver case, the real noise figure,
the filter -- in every output mode:

  - reports in UTF-8 and in CP866, and JSON, many documents a run (arrays,
    so that wine starts seldom);
  - the filter one document a run: its CSV table, its ngspice netlist, its
    plot as PCX and as PNG;
  - a Y-parameter sweep one a run: its Touchstone file of Y and of S
    parameters (at a random reference impedance);
  - refused documents: the message and the exit code;
  - Cyrillic names of the document and of the files, files made again over
    the first ones, a missing document's message.

Standard output, the netlist and the PCX picture are compared byte for
byte.  The PNG picture is compared decoded -- its size, depth, palette and
every pixel -- since the Windows program writes it uncompressed where the
Linux program has libpng compress it.

Prints the counts; exits 1 on any difference.

Run: /usr/bin/python3 tests/windows/test_same_bytes.py <tavik> <tavik.exe> <source dir> [documents per case]
"""

import concurrent.futures
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "tests"))
import numeric_identity as gen  # noqa: E402  the random documents of every calculation

NATIVE = WINDOWS = WORKDIR = None
JOBS = 4
failures = []


def run(windows, args, name):
    """One run in WORKDIR, files named relative to it (wine sees the folder
    as the current one): (exit code, stdout, stderr)."""
    command = (["wine", WINDOWS] if windows else [NATIVE]) + ["batch"] + args + [name]
    env = dict(os.environ, WINEDEBUG="-all")
    result = subprocess.run(command, cwd=WORKDIR, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                            timeout=600)
    return result.returncode, result.stdout, result.stderr


def write_document(name, document):
    with open(os.path.join(WORKDIR, name), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False)


def read(name):
    path = os.path.join(WORKDIR, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def difference(a, b):
    """Which of exit code, standard output and standard error differ, with the
    first differing bytes of each."""
    parts = []
    for name, x, y in zip(("exit code", "stdout", "stderr"), a, b):
        if x != y:
            if isinstance(x, bytes):
                at = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
                x, y = x[max(0, at - 20):at + 40], y[max(0, at - 20):at + 40]
            parts.append("%s %r / %r" % (name, x, y))
    return "; ".join(parts)


def same_runs(what, document, native, windows, again):
    """native == windows, or a second Windows run (again()) that gives the
    native bytes: wine under load now and then fails a start, which the
    second run tells from a real difference (and the note says)."""
    if native == windows:
        return True
    detail = difference(native, windows) if isinstance(native, tuple) and len(native) == 3 else ""
    if again() == native:
        print("NOTE (%s): the first run under wine differed (%s), a second gave the native bytes"
              % (what, detail[:300] or "files"))
        return True
    differ(what, document, " " + detail[:600])
    return False


def differ(what, document, detail=""):
    failures.append(what)
    if len(failures) <= 8:
        print("DIFFERENT (%s)%s: %s" % (what, detail, json.dumps(document, ensure_ascii=False)[:400]))


# --- PNG decoded -------------------------------------------------------------

def png_picture(data):
    """(width, height, depth, colour type, palette, rows of pixel bytes) of a
    PNG file, its rows unfiltered."""
    if data is None or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, idat, header, palette = 8, b"", None, None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            return "bad CRC in " + kind.decode("latin-1")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    bpp = max(1, depth // 8)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = previous[i], previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, depth, colour, palette, rows


# --- the modes ---------------------------------------------------------------

ARRAY_MODES = [[], ["--cp866"], ["--json"]]


def compare_arrays(title, documents):
    """Reports (UTF-8, CP866) and JSON of the documents, 400 a run; the number
    of documents the same in all three."""
    same = 0
    for start in range(0, len(documents), 400):
        chunk = documents[start:start + 400]
        name = "array-%d.json" % start
        write_document(name, chunk)
        differing = set()
        for mode in ARRAY_MODES:
            native, windows = run(False, mode, name), run(True, mode, name)
            if native[0] != 0:
                raise RuntimeError("the native program failed on documents it ran one by one: %s" % native[2][:300])
            if native != windows:  # which documents: one at a time
                for i, document in enumerate(chunk):
                    write_document("one.json", [document])
                    if run(False, mode, "one.json") != run(True, mode, "one.json"):
                        differ(title + " " + " ".join(mode or ["text"]), document)
                        differing.add(i)
        same += len(chunk) - len(differing)
    return same


def filter_outputs(windows, index, document):
    """A filter's CSV, netlist and PNG plot in one run and its report with the
    PCX plot in another."""
    side = "w" if windows else "n"
    name = "filter-%s-%d.json" % (side, index)
    write_document(name, document)
    stem = "f-%s-%d" % (side, index)
    csv = run(windows, ["--csv", "--plot", stem + ".png", "--spice", stem + ".cir"], name)
    text = run(windows, ["--plot", stem + ".pcx"], name)
    files = [read(stem + ext) for ext in (".png", ".cir", ".pcx")]
    for ext in (".png", ".cir", ".pcx"):
        if os.path.exists(os.path.join(WORKDIR, stem + ext)):
            os.remove(os.path.join(WORKDIR, stem + ext))
    os.remove(os.path.join(WORKDIR, name))
    return csv, text, png_picture(files[0]), files[1], files[2]


def compare_filter(index, document):
    native, windows = filter_outputs(False, index, document), filter_outputs(True, index, document)
    if native[3] is None or native[4] is None or not isinstance(native[2], tuple):
        raise RuntimeError("the native program wrote no netlist or plot: %s" % native[0][2][:300])
    if native == windows:
        return True
    if filter_outputs(True, index, document) == native:
        print("NOTE (filter %d): the first run under wine differed, a second gave the native bytes" % index)
        return True
    for what, a, b in zip(("CSV", "report with --plot", "PNG pixels", "netlist", "PCX"), native, windows):
        if a != b:
            differ("filter " + what, document, " " + difference(a, b)[:600] if isinstance(a, tuple) else "")
    return False


def compare_sweep(index, document, z0):
    name = "sweep-%d.json" % index
    write_document(name, document)
    same = True
    for mode in (["--touchstone", "y"], ["--touchstone", "s", "--z0", str(z0), "--cp866"]):
        native, windows = run(False, mode, name), run(True, mode, name)
        if native[0] != 0:
            raise RuntimeError("the native program refused a sweep: %s" % native[2][:300])
        if not same_runs("Touchstone " + mode[1], document, native, windows, lambda: run(True, mode, name)):
            same = False
    os.remove(os.path.join(WORKDIR, name))
    return same


def compare_refused(index, document):
    name = "refused-%d.json" % index
    write_document(name, document)
    native, windows = run(False, ["--json"], name), run(True, ["--json"], name)
    same = same_runs("refusal", document, native, windows, lambda: run(True, ["--json"], name))
    os.remove(os.path.join(WORKDIR, name))
    return same


def compare_names():
    """Cyrillic names of the document and of the files made (the arguments
    and names in UTF-8), files made over existing ones, and a missing
    document's message."""
    write_document("фильтр.json", gen.PARITY[-1])
    outputs = {}
    for windows in (False, True):
        side = "w" if windows else "n"
        runs = [run(windows, ["--spice", "схема-%s.cir" % side, "--plot", "график-%s.pcx" % side], "фильтр.json")
                for _ in range(2)]  # the second replaces the first's files
        outputs[side] = (runs, read("схема-%s.cir" % side), read("график-%s.pcx" % side),
                         run(windows, [], "нет-такого.json"))
    same = outputs["n"] == outputs["w"] and outputs["n"][1] is not None and outputs["n"][0][1][0] == 0
    if not same:
        differ("Cyrillic names, files replaced", gen.PARITY[-1])
    return same


def sweeps(rng, count, kinds, ranges):
    """Y-parameter documents whose frequency is a sweep of up to 60 points."""
    out = []
    for kind in ("bipolar", "field-effect"):
        low, high, _ = ranges[kind]["F"]
        for document in gen.cases(rng, count // 2, {"calculation": "y-parameters", "kind": kind},
                                  {n: r for n, r in ranges[kind].items() if n != "F"}, kinds):
            start = gen.random_value(rng, low, high, False)
            stop = gen.random_value(rng, start, high, False) if start < high else high
            steps = rng.randint(1, 60)
            step = (stop - start) / steps if stop > start else rng.choice([1, 0.5, 10])
            document["F"] = {"from": start, "to": stop, "step": float("%.6g" % step) or 1}
            out.append((document, rng.choice([50, 75, 1, 600, 12.5, 1e4])))
    return out


def main():
    global NATIVE, WINDOWS, WORKDIR
    NATIVE, WINDOWS, source_dir = (os.path.abspath(a) for a in sys.argv[1:4])
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    WORKDIR = tempfile.mkdtemp(prefix="tavik-windows-")
    gen.NATIVE, gen.WORKDIR = NATIVE, WORKDIR
    # One wine server for all the runs, kept a few seconds after the last.
    subprocess.run(["wineserver", "-p5"], env=dict(os.environ, WINEDEBUG="-all"))
    try:
        for name in ("tavik_b.dat", "tavik_p.dat"):
            shutil.copy(os.path.join(source_dir, "data", name), WORKDIR)
        rng = random.Random(29)
        kinds, ranges = {}, {}
        for kind in ("bipolar", "field-effect"):
            kinds[kind] = (gen.catalogue(kind), gen.describe({"calculation": "y-parameters", "kind": kind,
                                                              "transistor": {}}, "transistor"))
            ranges[kind] = gen.describe({"calculation": "y-parameters", "kind": kind, "transistor": kinds[kind][0][0]})

        groups = [("parity cases", gen.PARITY)]
        for kind in ("bipolar", "field-effect"):
            groups.append(("Y-parameters, " + kind, gen.cases(rng, count, {"calculation": "y-parameters",
                                                                             "kind": kind}, ranges[kind], kinds)))
        for antenna in ("unmatched", "matched", "magnetic"):
            for modulation in ("FM", "AM"):
                variant = {"calculation": "allowable-noise", "antenna": antenna, "modulation": modulation}
                probe = dict(variant, kind="bipolar", transistor=kinds["bipolar"][0][0]) if antenna == "magnetic" \
                    else variant
                described = gen.describe(probe)
                if antenna == "magnetic":
                    documents = []
                    for kind in ("bipolar", "field-effect"):
                        documents += gen.cases(rng, count // 2, dict(variant, kind=kind), described, kinds)
                else:
                    documents = gen.cases(rng, count, variant, described, kinds)
                    if antenna == "matched":  # the EMF is asked when the power is 0
                        for document in documents[: count // 4]:
                            document["Pc"] = 0
                groups.append(("allowable noise, %s, %s" % (antenna, modulation), documents))
        for kind in ("bipolar", "field-effect"):
            variant = {"calculation": "real-noise", "kind": kind}
            groups.append(("real noise, " + kind, gen.cases(rng, count, variant, gen.describe(
                dict(variant, transistor=kinds[kind][0][0])), kinds)))
        # About half the random filter documents break a rule between fields.
        filters = gen.cases(rng, count * 5 // 2, {"calculation": "filter"}, gen.describe({"calculation": "filter"}),
                            kinds)
        groups.append(("filter", filters))

        print("%-44s %8s %8s %8s" % ("documents", "same", "differ", "refused"))
        refused_all, filters_run = [], []
        with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS * 2) as pool:
            for title, documents in groups:
                verdicts = list(pool.map(gen.accepted, documents))
                runnable = [d for d, ok in zip(documents, verdicts) if ok]
                refused_all += [d for d, ok in zip(documents, verdicts) if not ok]
                if title == "filter":
                    filters_run = runnable[:count]
                before = len(failures)
                same = compare_arrays(title, runnable)
                print("%-44s %8d %8d %8d" % (title + " (text, CP866, JSON)", same, len(failures) - before,
                                             len(documents) - len(runnable)))

        with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
            verdicts = list(pool.map(compare_filter, range(len(filters_run)), filters_run))
            print("%-44s %8d %8d" % ("filter (CSV, netlist, PNG, PCX)", sum(verdicts), verdicts.count(False)))
            swept = [s for s in sweeps(rng, count, kinds, ranges) if gen.accepted(s[0])]
            verdicts = list(pool.map(lambda ix: compare_sweep(ix[0], *ix[1]), enumerate(swept)))
            print("%-44s %8d %8d" % ("Y-parameter sweeps (Touchstone Y, S)", sum(verdicts), verdicts.count(False)))
            picked = random.Random(3).sample(refused_all, min(len(refused_all), 200))
            verdicts = list(pool.map(compare_refused, range(len(picked)), picked))
            print("%-44s %8d %8d" % ("refused documents (message, exit code)", sum(verdicts), verdicts.count(False)))

        print("%-44s %8d %8d" % ("Cyrillic names, files replaced", *((1, 0) if compare_names() else (0, 1))))
        print("%d differences" % len(failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(WORKDIR, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
