"""Stability, gain and Touchstone transistors against scikit-rf.

1. The "stability" of every point of a model sweep against the S file of the
   same sweep read by scikit-rf: K from Network.stability, |Δ|, μ, MAG or MSG
   and U evaluated with numpy from scikit-rf's S and Y (this scikit-rf has no
   gain functions of its own).
2. Transistors from Touchstone files that scikit-rf wrote (S in RI, MA and DB,
   in Hz, kHz, MHz and GHz) and Y and Z files made here from scikit-rf's own
   conversion: the program's Y at the file's points and between them against
   scikit-rf's linear interpolation.
3. The noise figure of a file with a noise block against Network.nf at the
   noise data's points, and between them against a numpy evaluation of the
   interpolation the program states.
4. Bad files: a message naming the file (and the line), nothing on stdout.

Everything within 1e-9 relative.  Exit 77 without scikit-rf."""
import json
import os
import subprocess
import sys
import tempfile

try:
    import numpy
    import skrf
except ImportError:
    print("scikit-rf is not installed: skipped")
    sys.exit(77)

if not hasattr(numpy, "complex"):  # Debian 12's scikit-rf with its newer numpy
    numpy.complex = complex

TOLERANCE = 1e-9
failures = []


def run(tavik, args, document, cwd):
    return subprocess.run([tavik, "batch"] + args + ["-"], input=json.dumps(document), capture_output=True,
                          text=True, timeout=60, cwd=cwd)


def close(name, got, expected):
    if expected is None or got is None:  # a figure that does not exist: null with its status
        if got is not None or expected is not None:
            failures.append("%s: %r against %r" % (name, got, expected))
        return 0.0
    error = abs(got - expected) / abs(expected) if expected != 0 else abs(got)
    if not error <= TOLERANCE:
        failures.append("%s: %r against %r (relative %.2e)" % (name, got, expected, error))
    return error


def db(x):
    return 10 * numpy.log10(x)


def expected_stability(s, y):
    """K, |Δ|, μ, MAG or MSG, U of one point from its S (50 Ω) and Y."""
    s11, s12, s21, s22 = s[0, 0], s[0, 1], s[1, 0], s[1, 1]
    delta = s11 * s22 - s12 * s21
    k = (1 - abs(s11) ** 2 - abs(s22) ** 2 + abs(delta) ** 2) / (2 * abs(s12 * s21))
    mu = (1 - abs(s11) ** 2) / (abs(s22 - delta * numpy.conj(s11)) + abs(s12 * s21))
    out = {"K": k, "Delta": abs(delta), "mu": mu}
    if k > 1 and abs(delta) < 1:
        out["MAG_dB"] = db(abs(s21 / s12) * (k - numpy.sqrt(k * k - 1)))
    else:
        out["MSG_dB"] = db(abs(s21 / s12))
    y11, y12, y21, y22 = y[0, 0], y[0, 1], y[1, 0], y[1, 1]
    denominator = 4 * (y11.real * y22.real - y12.real * y21.real)
    out["U_dB"] = db(abs(y21 - y12) ** 2 / denominator) if denominator > 0 else None  # U undefined
    return out


def y_of(r):
    return numpy.array([[r["g11"]["value"] + 1j * r["b11"]["value"], r["g12"]["value"] + 1j * r["b12"]["value"]],
                        [r["g21"]["value"] + 1j * r["b21"]["value"], r["g22"]["value"] + 1j * r["b22"]["value"]]])


def check_model_sweeps(tavik, workdir):
    for kind in ("bipolar", "field-effect"):
        document = {"calculation": "y-parameters", "kind": kind, "F": {"from": 1, "to": 901, "step": 50},
                    "transistor": {}}
        rows = json.loads(run(tavik, ["--json"], document, workdir).stdout)["results"]
        s_file = run(tavik, ["--touchstone", "s"], document, workdir).stdout
        path = os.path.join(workdir, "sweep.s2p")
        with open(path, "w") as f:
            f.write(s_file)
        network = skrf.Network(path)
        k_skrf = network.stability
        worst = 0.0
        kinds = set()
        for i, row in enumerate(rows):
            st = row["stability"]
            expected = expected_stability(network.s[i], network.y[i])
            worst = max(worst, close("%s point %d K against Network.stability" % (kind, i), st["K"]["value"],
                                     k_skrf[i]))
            for name, value in expected.items():
                if name not in st:
                    failures.append("%s point %d: no %s in %s" % (kind, i, name, st))
                    continue
                worst = max(worst, close("%s point %d %s" % (kind, i, name), st[name]["value"], value))
            gain = "MAG_dB" if "MAG_dB" in st else "MSG_dB"
            kinds.add(gain)
            if ("MAG_dB" in st) == ("MSG_dB" in st):
                failures.append("%s point %d: MAG and MSG both or neither: %s" % (kind, i, st))
        print("%s sweep: %d points, %s, largest relative error %.2e" % (kind, len(rows), sorted(kinds), worst))


def transistor_network():
    """A transistor-like two-port over 10 ... 1000 MHz (the working frequencies' range), not reciprocal."""
    frequency = skrf.Frequency(10, 1000, 21, "mhz")
    x = 2 * frequency.f / 1e9
    s = numpy.zeros((len(x), 2, 2), complex)
    s[:, 0, 0] = 0.7 * numpy.exp(-1j * 1.9 * x)
    s[:, 0, 1] = 0.04 * (1 + x) * numpy.exp(1j * (1.4 - 0.8 * x))
    s[:, 1, 0] = 8 / (1 + 8 * x) * numpy.exp(1j * (2.8 - 1.2 * x))  # stable from some 300 MHz up
    s[:, 1, 1] = 0.55 * numpy.exp(-1j * (0.4 + 0.9 * x))
    return skrf.Network(frequency=frequency, s=s, z0=50)


def y_file(network, parameter, unit, r):
    """A Y or Z file of network, normalised to r as Touchstone 1.x has it."""
    values = network.y * r if parameter == "Y" else network.z / r
    scale = {"HZ": 1, "KHZ": 1e3, "MHZ": 1e6, "GHZ": 1e9}[unit]
    lines = ["! made by the test from scikit-rf's %s" % parameter, "# %s %s RI R %r" % (unit, parameter, r)]
    for f, m in zip(network.f, values):
        lines.append(" ".join(repr(v) for v in [f / scale] + [p for c in (m[0, 0], m[1, 0], m[0, 1], m[1, 1])
                                                               for p in (c.real, c.imag)]))
    return "\n".join(lines) + "\n"


def check_touchstone_transistors(tavik, workdir):
    network = transistor_network()
    files = []
    for form, unit in (("ri", "ghz"), ("ma", "hz"), ("db", "khz")):
        copy = network.copy()
        copy.frequency.unit = unit
        name = "t_%s_%s" % (form, unit)
        copy.write_touchstone(os.path.join(workdir, name), form=form)
        files.append(name + ".s2p")
    # A reference of 75 Ω: the file's S are for 75 Ω, Y must come out the same.
    at75 = network.copy()
    at75.renormalize(75)
    at75.write_touchstone(os.path.join(workdir, "t_75"), form="ri")
    files.append("t_75.s2p")
    for parameter, r in (("Y", 50.0), ("Z", 75.0)):
        name = "t_%s.s2p" % parameter.lower()
        with open(os.path.join(workdir, name), "w") as f:
            f.write(y_file(network, parameter, "MHZ", r))
        files.append(name)
    # On the points, between them, at the ends.  Between the points S is
    # interpolated for the file's own reference resistance, as scikit-rf does
    # for the network it reads; Δ and μ are then taken for 50 Ω.
    mhz = [10, 59.5, 109.5, 407, 900.25, 1000]
    between = skrf.Frequency.from_f(numpy.array(mhz) * 1e6, unit="hz")
    wanted50 = network.interpolate(between)
    wanted75 = at75.interpolate(between)
    wanted75.renormalize(50)
    worst = 0.0
    gains = set()
    for name in files:
        wanted = wanted75 if name in ("t_75.s2p", "t_z.s2p") else wanted50
        for i, f in enumerate(mhz):
            document = {"calculation": "y-parameters", "kind": "bipolar", "F": f, "transistor": {"touchstone": name}}
            out = run(tavik, ["--json"], document, workdir)
            if out.returncode != 0:
                failures.append("%s at %g MHz: %s" % (name, f, out.stderr))
                continue
            result = json.loads(out.stdout)["results"]
            for got, expected in zip(y_of(result).flat, wanted.y[i].flat):
                worst = max(worst, close("%s at %g MHz: Y" % (name, f), got, expected))
            expected = expected_stability(wanted.s[i], wanted.y[i])
            gains.add("MAG_dB" if "MAG_dB" in expected else "MSG_dB")
            for key, value in expected.items():
                if key in result["stability"]:
                    worst = max(worst, close("%s at %g MHz: %s" % (name, f, key), result["stability"][key]["value"],
                                             value))
                else:
                    failures.append("%s at %g MHz: no %s" % (name, f, key))
    # A sweep over a Touchstone transistor: rows as the single points give them.
    sweep = {"calculation": "y-parameters", "kind": "bipolar", "F": {"from": 10, "to": 1000, "step": 99},
             "transistor": {"touchstone": files[0]}}
    rows = json.loads(run(tavik, ["--json"], sweep, workdir).stdout)["results"]
    grid = network.interpolate(skrf.Frequency.from_f(numpy.arange(10, 1001, 99) * 1e6, unit="hz"))
    for i, row in enumerate(rows):
        for got, expected in zip(y_of(row).flat, grid.y[i].flat):
            worst = max(worst, close("sweep point %d: Y" % i, got, expected))
    # The S file of a sweep over the file's own grid is the file's S again.
    sweep["F"] = {"from": 10, "to": 1000, "step": 49.5}
    path = os.path.join(workdir, "again.s2p")
    with open(path, "w") as f:
        f.write(run(tavik, ["--touchstone", "s"], sweep, workdir).stdout)
    again = skrf.Network(path)
    if again.s.shape != network.s.shape:
        failures.append("the S file of the sweep has %s points, the transistor's %s" % (again.s.shape, network.s.shape))
    else:
        for got, expected in zip(again.s.flat, network.s.flat):
            worst = max(worst, close("S of the sweep over the file's grid", got, expected))
    print("Touchstone transistors: %d files, %d frequencies (%s), a sweep of %d; largest relative error %.2e"
          % (len(files), len(mhz), " and ".join(sorted(gains)), len(rows), worst))
    if len(gains) != 2:
        failures.append("the Touchstone transistor should be stable at some frequencies and not at others")


def noise_lines(noise):
    return "".join("%r %r %r %r %r\n" % tuple(row) for row in noise)


def check_noise(tavik, workdir):
    network = transistor_network()
    # The noise block on the network's own grid: scikit-rf's nf is then exact.
    f = network.f
    nfmin_db = 0.6 + 0.9 * f / 1e9
    gamma_mag = 0.5 - 0.15 * f / 1e9
    gamma_deg = 20 + 60 * f / 1e9
    rn = 0.3 - 0.1 * f / 1e9
    noise = numpy.column_stack([f / 1e6, nfmin_db, gamma_mag, gamma_deg, rn])
    network.frequency.unit = "mhz"
    network.write_touchstone(os.path.join(workdir, "noisy"), form="ri")
    path = os.path.join(workdir, "noisy.s2p")
    with open(path, "a") as out:
        out.write("! noise parameters\n" + noise_lines(noise))
    read = skrf.Network(path)
    if not read.noisy:
        failures.append("scikit-rf read no noise from the file")
        return
    worst = 0.0
    for gs, bs in ((0.02, 0.0), (0.011, -0.004), (0.05, 0.013)):
        nf_skrf = numpy.real(read.nf(1 / (gs + 1j * bs)))
        for i in (0, 5, 13, 20):
            document = {"calculation": "y-parameters", "kind": "bipolar", "F": f[i] / 1e6,
                        "transistor": {"touchstone": "noisy.s2p", "Gs": gs, "Bs": bs}}
            out = run(tavik, ["--json"], document, workdir)
            if out.returncode != 0:
                failures.append("noise at %g MHz: %s" % (f[i] / 1e6, out.stderr))
                continue
            n = json.loads(out.stdout)["results"]["noise"]
            worst = max(worst, close("F at %g MHz, Ys = %g%+gj against Network.nf" % (f[i] / 1e6, gs, bs),
                                     n["F"]["value"], nf_skrf[i]))
        # Between the points: Fmin (a ratio), Γopt (real, imaginary) and rn linear.
        for mhz in (55.5, 617.25):
            j = numpy.searchsorted(f, mhz * 1e6) - 1
            t = (mhz * 1e6 - f[j]) / (f[j + 1] - f[j])
            lin = lambda a: a[j] + (a[j + 1] - a[j]) * t
            fmin = lin(10 ** (nfmin_db / 10))
            gopt = lin(gamma_mag * numpy.exp(1j * numpy.radians(gamma_deg)))
            yopt = (1 - gopt) / (50 * (1 + gopt))
            expected = fmin + lin(rn) * 50 / gs * abs(gs + 1j * bs - yopt) ** 2
            document = {"calculation": "y-parameters", "kind": "bipolar", "F": mhz,
                        "transistor": {"touchstone": "noisy.s2p", "Gs": gs, "Bs": bs}}
            n = json.loads(run(tavik, ["--json"], document, workdir).stdout)["results"]["noise"]
            worst = max(worst, close("F at %g MHz between the points" % mhz, n["F"]["value"], expected))
            worst = max(worst, close("NF_dB at %g MHz" % mhz, n["NF_dB"]["value"], db(expected)))
    print("noise figure: 3 source admittances, largest relative error %.2e" % worst)


def check_refusals(tavik, workdir):
    network = transistor_network()
    network.frequency.unit = "mhz"
    network.write_touchstone(os.path.join(workdir, "good"), form="ri")
    good = open(os.path.join(workdir, "good.s2p")).read().splitlines()
    data = [i for i, line in enumerate(good) if line and line[0].isdigit()]
    one_port = skrf.Network(frequency=network.frequency, s=network.s[:, :1, :1], z0=50)
    one_port.write_touchstone(os.path.join(workdir, "one"))
    os.rename(os.path.join(workdir, "one.s1p"), os.path.join(workdir, "one.s2p"))
    swapped = list(good)
    swapped[data[3]], swapped[data[4]] = swapped[data[4]], swapped[data[3]]
    junk = list(good)
    junk.insert(data[2], "this is no data line")
    for name, lines in (("swapped.s2p", swapped), ("junk.s2p", junk)):
        with open(os.path.join(workdir, name), "w") as f:
            f.write("\n".join(lines) + "\n")
    with open(os.path.join(workdir, "narrow.s2p"), "w") as f:
        f.write("\n".join(good) + "\n" + noise_lines([[100, 0.8, 0.4, 30, 0.3], [500, 1.0, 0.35, 50, 0.25]]))
    os.mkfifo(os.path.join(workdir, "fifo.s2p"))
    cases = [
        ({"touchstone": "absent.s2p"}, 10, ['"absent.s2p"', "cannot be opened"]),
        ({"touchstone": "fifo.s2p"}, 10, ['"fifo.s2p"', "not a regular file"]),
        ({"touchstone": "one.s2p"}, 10, ['"one.s2p"', "line %d:" % (data[0] + 1), "two-port"]),
        ({"touchstone": "swapped.s2p"}, 10, ['"swapped.s2p"', "line %d:" % (data[4] + 1), "increase"]),
        ({"touchstone": "junk.s2p"}, 10, ['"junk.s2p"', "line %d:" % (data[2] + 1), "not a number"]),
        ({"touchstone": "good.s2p", "Gs": 0.02}, 10, ['"good.s2p"', "no noise parameters"]),
        ({"touchstone": "good.s2p"}, 5, ["F = 5 MHz is outside", '"good.s2p"', "10 MHz to 1000 MHz"]),
        ({"touchstone": "narrow.s2p", "Bs": 0}, 600, ["F = 600 MHz is outside", "noise data", "100 MHz to 500 MHz"]),
        ({"touchstone": "../good.s2p"}, 10, ["relative to the current folder"]),
    ]
    for transistor, mhz, wanted in cases:
        document = {"calculation": "y-parameters", "kind": "bipolar", "F": mhz, "transistor": transistor}
        for args in ([], ["--json"]):
            out = run(tavik, args, document, workdir)
            if out.returncode != 1 or out.stdout != "" or not out.stderr.startswith(
                    "tavik batch: calculation 1 (y-parameters)"):
                failures.append("%s %s: exit %d, stdout %r, stderr %r" % (transistor, args, out.returncode,
                                                                            out.stdout[:80], out.stderr))
            for w in wanted:
                if w not in out.stderr:
                    failures.append("%s: %r not in %r" % (transistor, w, out.stderr))
    print("refusals: %d bad files and documents" % len(cases))


def main():
    tavik = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as workdir:
        check_model_sweeps(tavik, workdir)
        check_touchstone_transistors(tavik, workdir)
        check_noise(tavik, workdir)
        check_refusals(tavik, workdir)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
