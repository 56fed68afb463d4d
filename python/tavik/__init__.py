"""TAVIK's calculations for Python: the front end of a radio receiver.

The same procedures as the program and its batch mode (`tavik batch`):
the Y-parameters of a bipolar or field-effect transistor, the allowable
noise figure of a receiver, the real noise figure of its input stage and
the synthesis of its preselector filter.

    >>> import tavik
    >>> r = tavik.calculate({"calculation": "filter"})
    >>> r["results"]["N"]["value"]
    3.0
    >>> y = tavik.y_parameters({"from": 1, "to": 100, "step": 1},
    ...                        kind="bipolar", transistor="КТ368А", z0=50)
    >>> y.y.shape, y.s.shape
    ((100, 2, 2), (100, 2, 2))

calculate(document) takes what a batch document holds and returns what
`tavik batch --json` prints for it.  The other calls take the fields of
the forms as keyword arguments, named by their symbols and in their units
(F in MHz for a transistor, Fc in kHz for the filter, ...), with the
forms' defaults and ranges, and give numpy arrays and small result
objects: y_parameters, network (an skrf.Network), catalogue,
allowable_noise, real_noise, filter, netlist.  A value or calculation
that cannot be run raises tavik.Error (a ValueError) with batch mode's
message; a value of a type no document can hold raises TypeError or
tavik.Error.
"""

import json as _json
import numbers as _numbers

from . import _tavik

__all__ = [
    "Error",
    "Result",
    "FilterDesign",
    "YParameters",
    "calculate",
    "catalogue",
    "y_parameters",
    "network",
    "allowable_noise",
    "real_noise",
    "filter",
    "netlist",
]

Error = _tavik.Error
Error.__module__ = "tavik"
Error.__doc__ = """A document, value or calculation that cannot be run (a ValueError):
the message is the one batch mode writes on standard error."""

# The most frequencies one Y-parameter call takes (a sweep's bound in batch mode).
MAX_POINTS = _tavik.MAX_POINTS


def _plain(value):
    """numpy's numbers and arrays as the plain Python values json writes."""
    item = getattr(value, "item", None)
    if callable(item) and getattr(value, "shape", None) == ():
        return item()
    tolist = getattr(value, "tolist", None)
    if callable(tolist):
        return tolist()
    raise TypeError(f"{type(value).__name__} is not a number, text, list or dictionary")


def _document_text(document):
    try:
        return _json.dumps(document, ensure_ascii=False, allow_nan=False, default=_plain)
    except ValueError as e:  # NaN or an infinity
        raise Error(f"the document cannot be written as JSON: {e}") from None
    except TypeError as e:
        raise Error(f"the document cannot be written as JSON: {e}") from None


def _run(args, document_text):
    code, out, err = _tavik.run_batch(list(args) + ["-"], document_text)
    if code != _tavik.DONE:
        raise Error(err.strip())
    return out


def _language(lang):
    """The --lang of batch mode for a lang keyword: "ru" or "en"."""
    if lang not in ("ru", "en"):
        raise ValueError(f'lang must be "ru" or "en", not {lang!r}')
    return ["--lang", lang]


def calculate(document, lang="ru"):
    """Runs one calculation (a dictionary) or several (a list of them), as a
    batch document holds them, and returns what `tavik batch --json` prints
    for it as Python objects: the same keys in the same order, the same
    numbers.  A Python float is read as the shortest digits repr gives it
    (what json.dumps writes): calculate(d) is batch mode on json.dumps(d).
    A long list (10^4 filter designs) runs on several threads, with the
    interpreter's lock let go.  Raises tavik.Error with batch mode's message
    when it cannot be run; lang ("ru", the default, or "en") is the language
    of that message and of the texts among the results, as batch mode's
    --lang."""
    return _json.loads(_run(["--json"] + _language(lang), _document_text(document)).decode("utf-8"))


def catalogue(kind):
    """The transistors of the catalogue of kind "bipolar" (tavik_b.dat) or
    "field-effect" (tavik_p.dat), found as batch mode finds it (the current
    folder, then the installed data folder): a list of dictionaries, one a
    transistor, with the fields of a document's transistor object in the
    catalogue's units (f_gr in MHz, C_k in pF, ...).  A missing catalogue
    gives an empty list."""
    if not isinstance(kind, str):
        raise TypeError(f"kind must be a text, \"bipolar\" or \"field-effect\", not {type(kind).__name__}")
    return _json.loads(_tavik.catalogue(kind))


class Result(dict):
    """The results of a calculation: a dictionary of its quantities by
    their symbols (a number, or None where the result has no value), with

    units   -- each quantity's unit ("1" for a pure number);
    status  -- why a quantity has no value, for those that have none;
    inputs  -- the inputs as the calculation took them (batch's "inputs");
    output  -- the whole of what `tavik batch --json` prints for it.
    """

    def __init__(self, output):
        self.output = output
        self.units = {}
        self.status = {}
        for symbol, q in output.get("results", {}).items():
            if isinstance(q, dict) and "value" in q and "unit" in q:
                self[symbol] = q["value"]
                self.units[symbol] = q["unit"]
                if "status" in q:
                    self.status[symbol] = q["status"]
        self.inputs = output.get("inputs", {})

    def __repr__(self):
        return f"{type(self).__name__}({dict.__repr__(self)})"


class FilterDesign(Result):
    """A designed preselector filter: its quantities by their symbols (the
    design, the circuit values), and

    passes    -- the passes of its design;
    loss      -- the inductors' loss figures (a Result);
    f, Se     -- its response table as numpy arrays: frequency in Hz and
                 selectivity in dB;
    netlist() -- the circuit as an ngspice deck.
    """

    def __init__(self, output, fields):
        super().__init__(output)
        import numpy as np

        results = output["results"]
        self.passes = results.get("passes")
        self.loss = Result({"results": results.get("loss", {})})
        table = results.get("response", [])
        self.f = np.array([p["f"] for p in table], dtype=float)
        self.Se = np.array([p["Se"] for p in table], dtype=float)
        self._fields = dict(fields)

    def netlist(self):
        """The designed circuit as an ngspice deck: the text `tavik batch
        --spice` writes."""
        return netlist(**self._fields)


class YParameters:
    """Y-parameters of a transistor at one frequency or over several.

    f           -- the working frequencies in Hz (a float for one);
    y           -- Y in siemens, complex, shape (n, 2, 2) ((2, 2) for one
                   frequency): y[:, 0, 0] is Y11, y[:, 1, 0] Y21 (forward),
                   y[:, 0, 1] Y12, y[:, 1, 1] Y22;
    s           -- S for the reference impedance z0 (None without z0);
    z0          -- that impedance in Ω;
    kind        -- "bipolar" or "field-effect";
    transistor  -- the transistor, as batch mode's JSON echoes it.
    """

    def __init__(self, f, y, s, z0, kind, transistor):
        self.f, self.y, self.s, self.z0, self.kind, self.transistor = f, y, s, z0, kind, transistor

    def __repr__(self):
        return f"YParameters({self.kind} {self.transistor.get('name', '')!r}, {getattr(self.f, 'size', 1)} point(s))"


def _is_number(value):
    return isinstance(value, _numbers.Real) and not isinstance(value, bool)


def _y_document(F, kind, transistor):
    document = {"calculation": "y-parameters", "kind": kind}
    if F is not None:
        document["F"] = F
    if transistor is not None:
        document["transistor"] = transistor
    return document


def y_parameters(F=None, *, kind="bipolar", transistor=None, z0=None):
    """The Y-parameters of a transistor (and its S-parameters for z0).

    F           -- the working frequency in MHz (0.01 to 1000, 10 when left
                   out): a number, a one-dimensional array of numbers, or a
                   sweep {"from": ..., "to": ..., "step": ...} laid out as
                   batch mode lays it out (at most 100000 points);
    kind        -- "bipolar" or "field-effect";
    transistor  -- a catalogue name ("КТ368А") or a dictionary of the
                   transistor's fields in the catalogue's units (see
                   catalogue());
    z0          -- the reference impedance in Ω for S (0.001 to 10^6, as
                   batch mode's --z0 takes it), or None for Y alone.

    Returns a YParameters whose numbers are those `tavik batch --json`
    gives (S as its Touchstone file converts them).  Refusals raise
    tavik.Error with batch mode's message.  The interpreter's lock is let go
    while it runs."""
    if z0 is not None and not _is_number(z0):
        raise TypeError(f"z0 must be a number in Ω, not {type(z0).__name__}")
    frequencies = None
    one = False
    if F is None or isinstance(F, dict) or isinstance(F, (str, bool)):
        pass  # in the document, as batch mode reads it
    elif _is_number(F):
        frequencies, one = [float(F)], True
        F = None
    else:
        import numpy as np

        # A list is looked at as it is, not as numpy would coerce it ([1, "x"]).
        values = F if isinstance(F, np.ndarray) else np.asarray(F, dtype=object)
        if values.ndim == 0:
            return y_parameters(values.item(), kind=kind, transistor=transistor, z0=z0)
        if values.ndim != 1:
            raise TypeError(
                f"F must be a number, a one-dimensional array or a sweep, not an array of shape {values.shape}"
            )
        if values.size > MAX_POINTS:
            raise Error(
                f"tavik batch: calculation 1 (y-parameters): F holds {values.size} frequencies; "
                f"allowed: at most {MAX_POINTS}"
            )
        if values.dtype.kind not in "iuf":
            # What is not a number is refused as batch mode refuses it in F.
            for item in values.tolist():
                if not _is_number(item):
                    calculate(_y_document(item, kind, transistor))
            values = values.astype(float)
        frequencies = np.ascontiguousarray(values, dtype=float)
        F = None
    text = _document_text(_y_document(F, kind, transistor))
    f, y, s, echo = _tavik.y_parameters(text, frequencies, None if z0 is None else float(z0))
    if one or (frequencies is None and not isinstance(F, dict)):
        f, y, s = float(f[0]), y[0], None if s is None else s[0]
    return YParameters(f, y, s, None if z0 is None else float(z0), kind, _json.loads(echo))


def network(F=None, *, kind="bipolar", transistor=None, z0=50, name=None):
    """The Y-parameters of a transistor over frequencies (as y_parameters
    takes them) as an skrf.Network of its S-parameters for the reference
    impedance z0 in Ω (50 unless given).  Needs scikit-rf."""
    if z0 is None:
        raise TypeError("z0 must be a number in Ω: a network is its S-parameters for z0")
    try:
        import skrf
    except ImportError as e:
        raise ImportError(
            "tavik.network needs scikit-rf (the module skrf): Debian's python3-scikit-rf or pip's scikit-rf"
        ) from e
    import numpy as np

    r = y_parameters(F, kind=kind, transistor=transistor, z0=z0)
    f = np.atleast_1d(r.f)
    s = r.s.reshape(f.size, 2, 2)
    frequency = skrf.Frequency.from_f(f, unit="Hz")
    return skrf.Network(frequency=frequency, s=s, z0=r.z0, name=name or r.transistor.get("name"))


def allowable_noise(**fields):
    """The allowable noise figure of the receiver: the fields of its forms
    as keyword arguments (antenna, modulation and the numbers of the form
    they choose, by their symbols and units, transistor and kind for a
    magnetic antenna), as a batch document names them.  Returns a Result."""
    return Result(calculate({"calculation": "allowable-noise", **fields}))


def real_noise(**fields):
    """The real noise figure of the input stage: kind, transistor and the
    fields of its form as keyword arguments, as a batch document names
    them.  Returns a Result."""
    return Result(calculate({"calculation": "real-noise", **fields}))


def filter(**fields):  # noqa: A001 -- the calculation's own name
    """The preselector filter: the fields of its two forms (and R0) as
    keyword arguments, as a batch document names them (Fc in kHz, ...),
    the forms' defaults for those left out.  Returns a FilterDesign with
    its response table as numpy arrays."""
    return FilterDesign(calculate({"calculation": "filter", **fields}), fields)


def netlist(**fields):
    """The preselector filter of these fields (as filter() takes them) as an
    ngspice deck: the text `tavik batch --spice` writes."""
    return _tavik.netlist(_document_text({"calculation": "filter", **fields}))
