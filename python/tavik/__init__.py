"""TAVIK's calculations for Python: the front end of a radio receiver.

The same procedures as the program and its batch mode (`tavik batch`):
the Y-parameters of a bipolar or field-effect transistor, the allowable
noise figure of a receiver, the real noise figure of its input stage and
the synthesis of its preselector filter.

    >>> import tavik
    >>> r = tavik.calculate({"calculation": "filter"})
    >>> r["results"]["N"]["value"]

calculate(document) takes what a batch document holds and returns what
`tavik batch --json` prints for it; the other calls are shaped for numpy.
A calculation that cannot be run raises tavik.Error with batch mode's
message.
"""

import json as _json

from . import _tavik

__all__ = ["Error", "calculate"]


class Error(ValueError):
    """A document, value or calculation that cannot be run: the message is
    the one batch mode writes on standard error."""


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


def calculate(document):
    """Runs one calculation (a dictionary) or several (a list of them), as a
    batch document holds them, and returns what `tavik batch --json` prints
    for it as Python objects: the same keys in the same order, the same
    numbers.  A Python float is read as the shortest digits repr gives it
    (what json.dumps writes): calculate(d) is batch mode on json.dumps(d).
    Raises tavik.Error with batch mode's message when it cannot be run."""
    return _json.loads(_run(["--json"], _document_text(document)).decode("utf-8"))
