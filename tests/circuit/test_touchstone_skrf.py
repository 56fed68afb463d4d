"""A Y-parameter sweep written as Touchstone S-parameters is read by
scikit-rf, converted back to Y and found equal to the batch's Y values within
1e-9 relative.  Exit 77 without scikit-rf."""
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

# The scikit-rf of Debian 12 still converts with numpy.complex, which its
# numpy no longer has; the alias is the builtin complex.
if not hasattr(numpy, "complex"):
    numpy.complex = complex


def run(tavik, args, document):
    return subprocess.run([tavik, "batch"] + args + ["-"], input=json.dumps(document), capture_output=True,
                          text=True, timeout=60)


def main():
    tavik = sys.argv[1]
    failures = []
    for kind in ("bipolar", "field-effect"):
        document = {"calculation": "y-parameters", "kind": kind, "F": {"from": 1, "to": 301, "step": 25},
                    "transistor": {}}
        results = json.loads(run(tavik, ["--json"], document).stdout)["results"]
        for z0 in (50, 75.5):
            s = run(tavik, ["--touchstone", "s", "--z0", str(z0)], document)
            if s.returncode != 0:
                failures.append("%s: %s" % (kind, s.stderr))
                continue
            if "# MHZ S RI R %g" % z0 not in s.stdout:
                failures.append("%s: no S option line in\n%s" % (kind, s.stdout[:300]))
            with tempfile.TemporaryDirectory() as workdir:
                path = os.path.join(workdir, "sweep.s2p")
                with open(path, "w") as f:
                    f.write(s.stdout)
                network = skrf.Network(path)
            y = network.y
            worst = 0.0
            for i, r in enumerate(results):
                expected = numpy.array([[r["g11"]["value"] + 1j * r["b11"]["value"],
                                         r["g12"]["value"] + 1j * r["b12"]["value"]],
                                        [r["g21"]["value"] + 1j * r["b21"]["value"],
                                         r["g22"]["value"] + 1j * r["b22"]["value"]]])
                if abs(network.f[i] - r["F"]["value"]) > 1e-6 * r["F"]["value"]:
                    failures.append("%s: frequency %g against %g" % (kind, network.f[i], r["F"]["value"]))
                for a, b in zip(y[i].flat, expected.flat):
                    error = abs(a - b) / abs(b) if b != 0 else abs(a)
                    worst = max(worst, error)
            print("%s, z0 = %g ohms: %d points, largest relative Y error %.2e" % (kind, z0, len(results), worst))
            if worst > 1e-9:
                failures.append("%s, z0 = %g: Y differs by %.2e relative" % (kind, z0, worst))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
