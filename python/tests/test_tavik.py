"""The Python module against batch mode: the same numbers, the same refusals.

Run by ctest (python.pytest) with PYTHONPATH at the built package and
TAVIK_BINARY at the built program; by hand:

    PYTHONPATH=build/python TAVIK_BINARY=build/tavik /usr/bin/python3 -m pytest python/tests
"""

import json
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest

import tavik

TOP = Path(__file__).resolve().parents[2]
BINARY = os.environ.get("TAVIK_BINARY", str(TOP / "build" / "tavik"))


@pytest.fixture(autouse=True)
def in_data_folder(monkeypatch):
    """The module and the program find the same catalogues: the shipped ones."""
    monkeypatch.chdir(TOP / "data")


def batch(document, *options):
    """`tavik batch OPTIONS -` on json.dumps(document): (exit code, stdout, stderr)."""
    text = document if isinstance(document, str) else json.dumps(document, ensure_ascii=False)
    run = subprocess.run(
        [BINARY, "batch", *options, "-"], input=text.encode("utf-8"), capture_output=True, cwd=TOP / "data"
    )
    return run.returncode, run.stdout.decode("utf-8"), run.stderr.decode("utf-8")


FIELD_EFFECT = {"name": "КП-Х", "R_zi": 1e9, "R_ci": 3e4, "R_i": 30, "C_cio": 5, "C_zio": 20, "C_zco": 8, "S": 5}

# Documents of every calculation: defaults, typed values (floats whose
# shortest digits matter), sweeps, a list.
DOCUMENTS = {
    "filter defaults": {"calculation": "filter"},
    "filter typed": {"calculation": "filter", "F": 10000, "m": 0.1, "n": 0.1, "Gs": 0.025, "g11": 0.004,
                     "Ck": 60, "d0": 0.01, "Fc": 10000, "dFsp": 7000, "Se": 32, "Se07": 3, "R0": 2200},
    "filter tenths": {"calculation": "filter", "Fc": 9999.9, "dFsp": 6000.1 * 3 / 3},
    "y bipolar": {"calculation": "y-parameters", "kind": "bipolar", "F": 10.1, "transistor": "КТ368А"},
    "y bipolar default F": {"calculation": "y-parameters", "kind": "bipolar", "transistor": "ГТ308В"},
    "y field-effect object": {"calculation": "y-parameters", "kind": "field-effect", "F": 0.1 + 0.2,
                              "transistor": FIELD_EFFECT},
    "y sweep": {"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ399А",
                "F": {"from": 1, "to": 1.9, "step": 0.3}},
    "allowable unmatched FM": {"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM",
                               "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 25},
    "allowable matched AM": {"calculation": "allowable-noise", "antenna": "matched", "modulation": "AM"},
    "allowable magnetic": {"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "AM", "f": 10,
                           "Ea": 200, "Hd": 0.02, "kind": "bipolar", "transistor": "КТ315Б"},
    "real bipolar": {"calculation": "real-noise", "kind": "bipolar", "M": 0.1, "N": 0.1, "G_i": 0.04,
                     "Go": 1e-5, "F": 10, "I_k": 5, "transistor": "КТ399А"},
    "real field-effect": {"calculation": "real-noise", "kind": "field-effect", "transistor": "КП303Е"},
    "a list": [{"calculation": "filter"}, {"calculation": "y-parameters", "kind": "bipolar",
                                                  "transistor": "КТ368А"}],
}


@pytest.mark.parametrize("name", DOCUMENTS)
def test_calculate_equals_batch(name):
    document = DOCUMENTS[name]
    code, out, err = batch(document, "--json")
    assert code == 0, err
    assert tavik.calculate(document) == json.loads(out)


# Documents batch mode refuses, each for a different reason.
REFUSED = {
    "unknown field": {"calculation": "filter", "Fq": 1},
    "out of range": {"calculation": "filter", "Fc": 1e9},
    "not a number": {"calculation": "real-noise", "kind": "bipolar", "F": "ten", "transistor": "КТ399А"},
    "no transistor": {"calculation": "y-parameters", "kind": "bipolar"},
    "not in the catalogue": {"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ000"},
    "sweep too long": {"calculation": "y-parameters", "transistor": "КТ368А",
                       "F": {"from": 0.01, "to": 1000, "step": 0.001}},
    "unknown calculation": {"calculation": "sum"},
    "empty list": [],
    "control characters": {"calculation": "filter\u001b[2J"},
}


@pytest.mark.parametrize("name", REFUSED)
def test_refusals_equal_batch(name):
    document = REFUSED[name]
    code, out, err = batch(document, "--json")
    assert (code, out) == (1, "")
    with pytest.raises(tavik.Error) as refused:
        tavik.calculate(document)
    assert str(refused.value) == err.strip()
    assert isinstance(refused.value, ValueError)


def test_calculate_speaks_the_language_asked():
    """lang="en" gives batch mode's English: the refusal, the texts among the
    results; the numbers are the same."""
    impossible = {"calculation": "filter", "d0": 0.3, "m": 0, "n": 0, "dFsp": 1000}
    _, _, err = batch(impossible, "--json", "--lang", "en")
    with pytest.raises(tavik.Error) as refused:
        tavik.calculate(impossible, lang="en")
    assert str(refused.value) == err.strip()
    assert "cannot be designed" in str(refused.value)
    assert not any("\u0400" <= c <= "\u04ff" for c in str(refused.value))
    case = {"calculation": "allowable-noise", "antenna": "matched", "modulation": "FM"}
    english, russian = tavik.calculate(case, lang="en"), tavik.calculate(case)
    assert english["results"]["title"] == "FM RECEIVER WITH A MATCHED ANTENNA"
    assert english["results"]["Nadm"] == russian["results"]["Nadm"]
    with pytest.raises(ValueError):
        tavik.calculate(case, lang="de")


def y_of(results):
    """Y as a 2x2 complex matrix from a JSON row of results."""
    v = {k: q["value"] for k, q in results.items() if isinstance(q, dict) and "value" in q}
    return np.array(
        [[v["g11"] + 1j * v["b11"], v["g12"] + 1j * v["b12"]], [v["g21"] + 1j * v["b21"], v["g22"] + 1j * v["b22"]]]
    )


@pytest.mark.parametrize(
    "kind, transistor", [("bipolar", "КТ368А"), ("bipolar", "П416Б"), ("field-effect", FIELD_EFFECT)]
)
def test_y_parameters_equal_calculate(kind, transistor):
    document = {"calculation": "y-parameters", "kind": kind, "transistor": transistor}
    sweep = {"from": 0.5, "to": 1000, "step": 49.9}
    whole = tavik.calculate({**document, "F": sweep})
    rows = whole["results"]
    r = tavik.y_parameters(sweep, kind=kind, transistor=transistor)
    assert r.y.shape == (len(rows), 2, 2) and r.s is None
    assert r.f.tolist() == [row["F"]["value"] for row in rows]
    assert np.array_equal(r.y, np.array([y_of(row) for row in rows]))
    assert r.transistor == whole["transistor"]

    # The same frequencies given as an array, and one of them alone.
    mhz = [0.5 + 49.9 * i for i in range(len(rows))]
    assert np.array_equal(tavik.y_parameters(np.array(mhz), kind=kind, transistor=transistor).y, r.y)
    one = tavik.y_parameters(mhz[3], kind=kind, transistor=transistor)
    single = tavik.calculate({**document, "F": mhz[3]})["results"]
    assert one.f == single["F"]["value"] and np.array_equal(one.y, y_of(single))
    default = tavik.y_parameters(kind=kind, transistor=transistor)
    assert np.array_equal(default.y, y_of(tavik.calculate(document)["results"]))


def test_s_parameters_equal_touchstone():
    sweep = {"from": 1, "to": 300, "step": 7.5}
    document = {"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ371А", "F": sweep}
    code, out, err = batch(document, "--touchstone", "s", "--z0", "75")
    assert code == 0, err
    lines = [line.split() for line in out.splitlines() if line and line[0] not in "!#"]
    data = np.array([[float(x) for x in line] for line in lines])
    r = tavik.y_parameters(sweep, transistor="КТ371А", z0=75)
    assert np.array_equal(r.f, data[:, 0] * 1e6)
    # Touchstone columns: S11 S21 S12 S22, each as real and imaginary parts
    # with 17 digits.
    touchstone = data[:, 1::2] + 1j * data[:, 2::2]
    ours = r.s.reshape(-1, 4)[:, [0, 2, 1, 3]]
    np.testing.assert_allclose(ours, touchstone, rtol=1e-15, atol=0)


def test_network_is_the_sweep():
    skrf = pytest.importorskip("skrf")
    sweep = {"from": 10, "to": 500, "step": 10}
    n = tavik.network(sweep, transistor="КТ399А", z0=50)
    r = tavik.y_parameters(sweep, transistor="КТ399А", z0=50)
    assert isinstance(n, skrf.Network)
    assert np.array_equal(n.f, r.f) and np.array_equal(n.s, r.s)
    # S back to Y: (I - S)(I + S)^-1 / z0.
    unit = np.eye(2)
    y = np.array([(unit - s) @ np.linalg.inv(unit + s) / 50 for s in n.s])
    np.testing.assert_allclose(y, r.y, rtol=1e-9, atol=1e-15)


def test_network_without_scikit_rf(monkeypatch):
    monkeypatch.setitem(sys.modules, "skrf", None)  # import skrf then fails
    with pytest.raises(ImportError, match="scikit-rf"):
        tavik.network(10, transistor="КТ399А")


@pytest.mark.parametrize("kind", ["bipolar", "field-effect"])
def test_catalogue_is_what_batch_finds(kind):
    listed = tavik.catalogue(kind)
    code, _, err = batch({"calculation": "y-parameters", "kind": kind, "transistor": "-"}, "--json")
    assert code == 1 and err.strip().endswith("it lists: " + ", ".join(t["name"] for t in listed))
    # Each transistor as an object is the transistor of that name, where the
    # new-transistor form takes its values.
    for t in listed:
        by_name = {"calculation": "y-parameters", "kind": kind, "F": 100, "transistor": t["name"]}
        by_data = {**by_name, "transistor": t}
        code, out, err = batch(by_data, "--json")
        if code != 0:
            assert "out of range" in err
            continue
        assert json.loads(out)["results"] == tavik.calculate(by_name)["results"]


def test_noise_figures_are_calculate_results():
    for call, name in [(tavik.allowable_noise, "allowable magnetic"), (tavik.real_noise, "real bipolar")]:
        document = dict(DOCUMENTS[name])
        del document["calculation"]
        r = call(**document)
        whole = tavik.calculate(DOCUMENTS[name])
        assert r.output == whole and r.inputs == whole["inputs"]
        quantities = {k: q for k, q in whole["results"].items() if isinstance(q, dict) and "unit" in q}
        assert quantities and {k: (v, r.units[k]) for k, v in r.items()} == {
            k: (q["value"], q["unit"]) for k, q in quantities.items()
        }


def test_filter_response_and_netlist(tmp_path):
    fields = dict(DOCUMENTS["filter typed"])
    del fields["calculation"]
    d = tavik.filter(**fields)
    results = tavik.calculate(DOCUMENTS["filter typed"])["results"]
    assert d.f.tolist() == [p["f"] for p in results["response"]]
    assert d.Se.tolist() == [p["Se"] for p in results["response"]]
    assert d["C1"] == results["C1"]["value"] and d.units["C1"] == "F" and d.passes == results["passes"]
    assert d.loss == {k: q["value"] for k, q in results["loss"].items()}
    deck = tmp_path / "filter.cir"
    code, _, err = batch(DOCUMENTS["filter typed"], "--json", "--spice", str(deck))
    assert code == 0, err
    assert d.netlist().encode("utf-8") == deck.read_bytes()


# Arguments no document takes, and what each raises.
BAD_ARGUMENTS = [
    (lambda: tavik.y_parameters("ten", transistor="КТ368А"), tavik.Error, 'F must be a number in MHz, not "ten"'),
    (lambda: tavik.y_parameters([1, "x"], transistor="КТ368А"), tavik.Error, 'F must be a number in MHz, not "x"'),
    (lambda: tavik.y_parameters([1, float("nan")], transistor="КТ368А"), tavik.Error, "F = nan MHz is out of range"),
    (lambda: tavik.y_parameters(np.array([5, 1e4]), transistor="КТ368А"), tavik.Error,
     "F = 10000 MHz is out of range; allowed: 0.01 to 1000 MHz"),
    (lambda: tavik.y_parameters(np.ones(10**6), transistor="КТ368А"), tavik.Error, "allowed: at most 100000"),
    (lambda: tavik.y_parameters(np.ones((3, 3)), transistor="КТ368А"), TypeError, "one-dimensional"),
    (lambda: tavik.y_parameters(10, transistor="КТ368А", z0=0), tavik.Error, "z0 = 0 Ω is out of range"),
    (lambda: tavik.y_parameters(10, transistor="КТ368А", z0=float("nan")), tavik.Error, "z0 = nan Ω"),
    (lambda: tavik.y_parameters(10, transistor="КТ368А", z0="50"), TypeError, "z0 must be a number"),
    (lambda: tavik.network(10, transistor="КТ368А", z0=None), TypeError, "z0 must be a number in Ω: a network"),
    (lambda: tavik.y_parameters(10, transistor=42), tavik.Error, "transistor must be a catalogue name"),
    (lambda: tavik.y_parameters(10, transistor="КТ368А", kind="npn"), tavik.Error, 'kind = "npn" is not one of'),
    (lambda: tavik.filter(Fc=float("inf")), tavik.Error, "cannot be written as JSON"),
    (lambda: tavik.filter(Fc=object()), tavik.Error, "cannot be written as JSON"),
    (lambda: tavik.filter(Fcc=10), tavik.Error, '"Fcc"'),
    (lambda: tavik.netlist(Fc=-1), tavik.Error, "Fc = -1 kHz is out of range"),
    (lambda: tavik.real_noise(kind="bipolar", transistor="КТ399А", F=[10]), tavik.Error, "F must be a number"),
    (lambda: tavik.catalogue(1), TypeError, "kind must be a text"),
    (lambda: tavik.catalogue("pnp"), tavik.Error, 'kind = "pnp" is not one of'),
]


@pytest.mark.parametrize("call, error, words", BAD_ARGUMENTS, ids=[w for _, _, w in BAD_ARGUMENTS])
def test_bad_arguments_are_refused(call, error, words):
    with pytest.raises(error) as refused:
        call()
    assert words in str(refused.value)
    if error is tavik.Error:
        assert str(refused.value).startswith("tavik batch: ") or "JSON" in str(refused.value)


def test_refusal_wording_is_batch_wording():
    """A keyword argument refused says what batch mode says of that field."""
    _, _, err = batch({"calculation": "filter", "Fc": -1})
    with pytest.raises(tavik.Error) as refused:
        tavik.filter(Fc=-1)
    assert str(refused.value) == err.strip()


def largest_pause_while(work):
    """Runs work on a thread; the longest the main thread waited for the
    interpreter meanwhile, and how long work took."""
    done = threading.Event()
    took = []

    def run():
        start = time.perf_counter()
        work()
        took.append(time.perf_counter() - start)
        done.set()

    thread = threading.Thread(target=run)
    thread.start()
    longest, last = 0.0, time.perf_counter()
    while not done.is_set():
        time.sleep(0.001)
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    thread.join()
    return longest, took[0]


@pytest.mark.parametrize(
    "work",
    [
        lambda: tavik.y_parameters({"from": 0.01, "to": 1000, "step": 0.00999991}, transistor="КТ368А", z0=50),
        lambda: tavik.calculate([{"calculation": "filter", "Fc": 5000 + i} for i in range(2000)]),
    ],
    ids=["sweep of 10^5 points", "2000 filter designs"],
)
def test_long_calculations_let_the_interpreter_go(work):
    longest, took = largest_pause_while(work)
    # Holding the lock, the call would stop the main thread for all of it.
    assert longest < max(0.75 * took, 0.05), (longest, took)
