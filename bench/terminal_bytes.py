#!/usr/bin/python3
"""Bytes the terminal receives: per key and per full-screen change against
the floor its changed cells need, beside dialog doing the same; and the
plot's picture against the picture's own payload.

    /usr/bin/python3 bench/terminal_bytes.py <tavik binary> [dialog binary]

Keys (TERM=xterm-256color unless named, 80x25, C.UTF-8): everything the
program writes for one key until it is quiet again, the changed cells, and
the floor for them (terminal_bench.minimum_bytes: the least bytes any encoder
could send -- the changed glyphs' UTF-8, a run of one glyph repeated or
erased where that is shorter, one SGR per run of one look, the cursor moves
and the best scroll of rows that moved).  Goal: every key within 1.2 x its
floor and no more bytes than dialog for the same move.

Full-screen changes: the first frame, the About box closed over the main
menu, a resize (the screen drawn anew: its floor is that of drawing it on a
cleared terminal), the plot drawn in braille by a terminal that shows no
pictures of its own.  Goal: within 1.5 x the floor.

Plot: the default filter's response plot, from Esc in the report until the
picture and its caption are there, with a terminal that answers the sixel or
the kitty graphics query.  The payload is the picture itself: the sixel
stream (DCS ... ST) for sixel, the PNG picture file in base64 for kitty.
Goal: within 1.1 x the payload.

Python standard library only; nothing is asserted.
"""

import base64
import fcntl
import os
import re
import shutil
import signal
import struct
import sys
import tempfile
import termios

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import terminal_bench as tb  # noqa: E402
import tmux_harness as h  # noqa: E402  (screen texts and menu layout only)

DATA_FILES = [os.path.join(SOURCE, "data", name) for name in ("tavik.hlp", "tavik_b.dat", "tavik_p.dat")]
ENV = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8", "DISPLAY": None, "WAYLAND_DISPLAY": None,
       "TAVIK_GRAPHICS": None}
KEY_GOAL, SCREEN_GOAL, PLOT_GOAL = 1.2, 1.5, 1.1
SPACE, ENTER, ESC, PGDN = b" ", b"\r", b"\x1b", b"\x1b[6~"
PROMPT = "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ"
FILTER_REPORT = "РАСЧЕТ ФИЛЬТРА (Esc построение графика)"


class Key:
    def __init__(self, data, cells, least):
        self.data, self.bytes, self.cells, self.least = data, len(data), cells, least

    @property
    def ratio(self):
        return self.bytes / self.least if self.least else float("nan")


def send(r, key):
    r.send(r.cursor_key(key) if isinstance(key, str) else key)


def measure(r, key, until=None, from_blank=False):
    """The bytes for one key; from_blank: the floor is that of drawing the
    screen on a cleared terminal (a redraw that cannot trust the terminal)."""
    before = blank() if from_blank else r.screen.snapshot()
    send(r, key)
    data, _, _ = r.read_until_quiet(until)
    cells, least = tb.minimum_bytes(before, r.screen.snapshot())
    return Key(data, cells, least)


def blank():
    return tb.VtScreen().snapshot()


def resize(r):
    """The terminal says it has a new size (the same 80x25): the program
    cannot trust what it shows and draws the whole screen again."""
    fcntl.ioctl(r.fd, termios.TIOCSWINSZ, struct.pack("HHHH", tb.ROWS, tb.COLUMNS, 0, 0))
    os.kill(r.pid, signal.SIGWINCH)


def start(binary, term="xterm-256color", answer=None, first=None):
    """tavik in a pseudo-terminal; answer: None, "sixel", "kitty" or "text"
    (what the terminal says to the plot's query: "text" a terminal of
    neither); first, a dict, gets the first frame's bytes."""
    state = {}

    def on_output(chunk):
        if answer and b"\x1b[c" in chunk:
            reply = {"kitty": b"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "sixel": b"\x1b[?62;4;22c",
                     "text": b"\x1b[?62;22c"}[answer]
            os.write(state["r"].fd, reply)

    r = tb.Run(binary, env=dict(ENV, TERM=term), files=DATA_FILES, on_output=on_output)
    state["r"] = r
    data, _, _ = r.read_until_quiet(tb.contains(h.ABOUT_TITLE, *h.ABOUT_LINES, "ПРОБЕЛ"))
    if first is not None:
        cells, least = tb.minimum_bytes(blank(), r.screen.snapshot())
        first["first frame (About box)"] = Key(data, cells, least)
    return r


def to_menu(r):
    r.send(SPACE)
    r.read_until_quiet(tb.contains(h.HELP_LEGEND))
    r.send(ESC)
    r.read_until_quiet(tb.contains(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ"))
    r.send(ENTER * 3)
    r.read_until_quiet(lambda s: "ПРОБЕЛ" in s.split("\n")[-1])
    r.send(SPACE)
    r.read_until_quiet(lambda s: "ГЛАВНОЕ МЕНЮ" in s and h.ABOUT_LINES[0] not in s)


def tavik_keys(binary):
    out = {}
    r = start(binary)
    try:
        r.send(SPACE)
        r.read_until_quiet(tb.contains(h.HELP_LEGEND))
        out["Down in the help viewer"] = measure(r, "B")
        out["PgDn in the help viewer"] = measure(r, PGDN)
        r.send(ESC)
        r.read_until_quiet(tb.contains(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ"))
        out["digit in a field"] = measure(r, b"7")
        out["second digit"] = measure(r, b"8")
        out["Backspace in a field"] = measure(r, b"\x7f")
        out["Cyrillic letter in a field"] = measure(r, "Ж".encode())
        r.send(ENTER * 3)
        r.read_until_quiet(lambda s: "ПРОБЕЛ" in s.split("\n")[-1])
        r.send(SPACE)
        r.read_until_quiet(lambda s: "ГЛАВНОЕ МЕНЮ" in s and h.ABOUT_LINES[0] not in s)
        out["Down in the main menu"] = measure(r, "B")
        out["Up in the main menu"] = measure(r, "A")
    finally:
        r.close()
    r = start(binary, term="xterm")
    try:
        r.send(SPACE)
        r.read_until_quiet(tb.contains(h.HELP_LEGEND))
        r.send(ESC)
        r.read_until_quiet(tb.contains(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ"))
        out["digit in a field, TERM=xterm"] = measure(r, b"7")
    finally:
        r.close()
    return out


def to_filter_report(r):
    """From the main menu through the filter's two forms, every default, to
    its report in the viewer."""
    for _ in range(4):
        send(r, "B")
    r.read_until_quiet(None)
    r.send(ENTER)
    r.read_until_quiet(tb.contains("Рабочая частота [кГц]"))
    r.send(ENTER * 7)
    r.read_until_quiet(tb.contains(PROMPT))
    r.send(SPACE)
    r.read_until_quiet(tb.contains("Шаг изменения частоты F_ш [кГц]"))
    r.send(ENTER * 8)
    r.read_until_quiet(tb.contains(PROMPT, "    100.000"))
    r.send(SPACE)
    r.read_until_quiet(tb.contains(FILTER_REPORT))


def full_screens(binary):
    """Changes of (nearly) the whole screen: the first frame, the About box
    closed over the main menu, a resize, the plot drawn in braille."""
    out = {}
    r = start(binary, answer="text", first=out)
    try:
        to_menu(r)
        for _ in range(7):
            send(r, "B")
        r.read_until_quiet(None)
        r.send(ENTER)
        r.read_until_quiet(tb.contains(*h.ABOUT_LINES, "ПРОБЕЛ"))
        out["About box closes"] = measure(r, SPACE, lambda s: h.ABOUT_LINES[0] not in s)
        for _ in range(7):
            send(r, "A")
        r.read_until_quiet(None)
        resize(r)
        out["resize (drawn anew)"] = measure(r, b"", from_blank=True)
        to_filter_report(r)
        out["plot in braille (Esc in the report)"] = measure(r, ESC, tb.contains("Noname.pcx"))
    finally:
        r.close()
    return out


def dialog_keys(dialog, report):
    """The same moves in dialog: the menu, an input box, the filter report
    and the help text in a --textbox."""
    out = {}
    items = []
    for number, item in enumerate(h.MAIN_MENU_ITEMS, 1):
        items += [str(number), item]
    runs = (
        ("Down in the main menu", ["--no-tags", "--title", "ГЛАВНОЕ МЕНЮ", "--menu", "", "16", "34", "9"] + items,
         tb.contains(h.MAIN_MENU_ITEMS[-1].strip()), ["B"]),
        ("digit in a field", ["--inputbox", "ВАШЕ ИМЯ", "8", "40"], tb.contains("ВАШЕ ИМЯ"), [b"7", b"8"]),
    )
    for name, args, ready, keys in runs:
        r = tb.Run(dialog, argv=[dialog] + args, env=dict(ENV, HOME=None, DIALOGRC=None))
        try:
            r.read_until_quiet(ready)
            out[name] = measure(r, keys[0])
            if len(keys) > 1:
                out["second digit"] = measure(r, keys[1])
        finally:
            r.close()
    # The help text in a --textbox of the whole screen: Down, then PgDn.
    scratch = tempfile.mkdtemp(prefix="tavik-bench-help-")
    try:
        help_text = os.path.join(scratch, "help.txt")
        with open(DATA_FILES[0], "rb") as f:
            text = f.read().decode("cp866").replace("\r\n", "\n")
        with open(help_text, "w", encoding="utf-8") as f:
            f.write(re.sub(r"~\d\d.([^~\n]*)~?", r"\1", text))  # without the colour marks
        r = tb.Run(dialog, argv=[dialog, "--textbox", "help.txt", "25", "80"],
                   env=dict(ENV, HOME=None, DIALOGRC=None), files=[help_text])
        try:
            r.read_until_quiet(tb.contains("EXIT"))
            out["Down in the help viewer"] = measure(r, "B")
            out["PgDn in the help viewer"] = measure(r, PGDN)
        finally:
            r.close()
        report_text = os.path.join(scratch, "report.txt")
        with open(report, "rb") as f:
            text = f.read().decode("cp866").replace("\r\n", "\n")
        with open(report_text, "w", encoding="utf-8") as f:
            f.write(text)
        r = tb.Run(dialog, argv=[dialog, "--textbox", "report.txt", "24", "79"],
                   env=dict(ENV, HOME=None, DIALOGRC=None), files=[report_text])
        try:
            r.read_until_quiet(tb.contains("РАСЧЕТ ФИЛЬТРА", "EXIT"))
            out["PgDn in the report (filter)"] = measure(r, PGDN)
        finally:
            r.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return out


def sixel_payload(data):
    start = data.find(b"\x1bP")
    end = data.find(b"\x1b\\", start)
    return len(data[start:end + 2]) if start >= 0 and end >= 0 else 0


def tavik_plot(binary, answer, report_copy=None):
    """Bytes from Esc in the filter report to the picture with its caption,
    and the picture's own payload; with report_copy (a path), also PgDn in
    the report, whose screen version is copied there."""
    pager = None
    r = start(binary, answer=answer)
    try:
        to_menu(r)
        for _ in range(4):
            send(r, "B")
        r.read_until_quiet(None)
        r.send(ENTER)
        r.read_until_quiet(tb.contains("Рабочая частота [кГц]"))
        r.send(ENTER * 7)
        r.read_until_quiet(tb.contains(PROMPT))
        r.send(SPACE)
        r.read_until_quiet(tb.contains("Шаг изменения частоты F_ш [кГц]"))
        r.send(ENTER * 8)
        r.read_until_quiet(tb.contains(PROMPT, "    100.000"))
        r.send(SPACE)
        r.read_until_quiet(tb.contains(FILTER_REPORT))
        if report_copy:
            shutil.copy(os.path.join(r.workdir, "work.tmp"), report_copy)
            pager = measure(r, PGDN)
            send(r, b"\x1b[5~")  # back to the first page
            r.read_until_quiet(None)
        r.send(ESC)
        data, _, _ = r.read_until_quiet(tb.contains("Noname.pcx"))
        if answer == "sixel":
            payload = sixel_payload(data)
        else:
            png = os.path.join(r.workdir, "Noname.png")
            with open(png, "rb") as f:
                payload = len(base64.b64encode(f.read()))
        return len(data), payload, pager
    finally:
        r.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    dialog = sys.argv[2] if len(sys.argv) > 2 else shutil.which("dialog")
    print("terminal bytes: %s, pseudo-terminal 80x25, C.UTF-8" % binary)
    keys = tavik_keys(binary)
    screens = full_screens(binary)
    scratch = tempfile.mkdtemp(prefix="tavik-bench-report-")
    try:
        report = os.path.join(scratch, "report.tmp")
        plots = {answer: tavik_plot(binary, answer, report if answer == "sixel" else None)
                 for answer in ("sixel", "kitty")}
        keys["PgDn in the report (filter)"] = plots["sixel"][2]
        theirs = dialog_keys(dialog, report) if dialog else {}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    w = "%-34s %6s %6s %8s %6s %7s %6s"
    print(w % ("key", "cells", "bytes", "floor", "ratio", "dialog", "goal"))
    for name, k in keys.items():
        d = theirs.get(name)
        ok = k.ratio <= KEY_GOAL and (d is None or k.bytes <= d.bytes)
        print(w % (name, k.cells, k.bytes, k.least, "%.2f" % k.ratio, d.bytes if d else "", "met" if ok else "NOT MET"))
    if not dialog:
        print("  (dialog is not installed: apt-get install dialog)")
    print()
    w = "%-38s %6s %6s %6s %6s %8s"
    print(w % ("full-screen change", "cells", "bytes", "floor", "ratio", "goal"))
    for name, k in screens.items():
        print(w % (name, k.cells, k.bytes, k.least, "%.2f" % k.ratio, "met" if k.ratio <= SCREEN_GOAL else "NOT MET"))
    print()
    w = "%-34s %8s %8s %6s %7s"
    print(w % ("plot in the terminal", "bytes", "payload", "ratio", "goal"))
    for answer, what in (("sixel", "sixel stream"), ("kitty", "base64 PNG")):
        total, payload, _ = plots[answer]
        ratio = total / payload if payload else float("nan")
        print(w % ("%s (payload: %s)" % (answer, what), total, payload, "%.3f" % ratio,
                   "met" if ratio <= PLOT_GOAL else "NOT MET"))


if __name__ == "__main__":
    main()
