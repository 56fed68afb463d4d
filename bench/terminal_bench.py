#!/usr/bin/python3
"""Terminal output benchmark of the real tavik binary.

    /usr/bin/python3 bench/terminal_bench.py <tavik binary> [runs]

Runs the binary in a pseudo-terminal of 80x25 with TERM=xterm-256color in a
fresh temporary folder, `runs` times (default 5), and measures:

  first frame   time from start until the About box is completely drawn (the
                last byte before the output goes quiet, once the box's text is
                on the screen);
  Esc           time from sending Esc in the help viewer to the first byte of
                the answer (Esc is told from the start of a key sequence by
                waiting, about 15 ms);
  Down bytes    bytes written to the terminal for one Down key in the main menu
                (everything until the output is quiet again);
  cells         screen cells that Down changed, found by rendering the output
                before and after with a small VT parser;
  floor         the least bytes any encoder could send for those cells
                (minimum_bytes: their glyphs, a run of one glyph repeated or
                erased where shorter, one SGR per run of one look, the cursor
                moves, the best scroll);
  ratio         Down bytes / floor.

The full table (every key, dialog beside it, memory, CPU) is
bench/run_benchmarks.py, which builds on the pieces here.  Not a test: nothing
is asserted.  Python standard library only.
"""

import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import fcntl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import tmux_harness as h  # noqa: E402  (screen texts and menu layout only)

COLUMNS, ROWS = 80, 25
QUIET = 0.15  # seconds without output that count as "done drawing"


# The DEC special graphics set (ESC ( 0) as the glyphs it draws.
LINE_DRAWING = dict(zip("jklmnqtuvwx`afg~,+.-0hiyz{|}",
                        "┘┐┌└┼─├┤┴┬│◆▒°±·←→↓↑█#␋≤≥π≠£"))

# SGR renditions kept apart from the colours, and what switches each off.
RENDITIONS = {1: 22, 2: 22, 3: 23, 4: 24, 5: 25, 7: 27, 8: 28}


class VtScreen:
    """Just enough of a VT/xterm emulator for what ncurses sends: cursor
    addressing, text with UTF-8, colours and renditions (bold, reverse ...),
    the line-drawing set, scrolling regions, erase, repeat.  It also notes
    whether the program asked for application cursor keys, so that keys can
    be sent the way a terminal would send them."""

    def __init__(self, columns=COLUMNS, rows=ROWS):
        self.columns, self.rows = columns, rows
        # (fg, bg, renditions) as the SGR parameters that set them
        self.attr = ("", "", "")
        self.cells = [[(" ", self.attr) for _ in range(columns)] for _ in range(rows)]
        self.x = self.y = 0
        self.top, self.bottom = 0, rows - 1  # scrolling region
        self.wrap_pending = False
        self.last_char = " "
        self.pending = b""
        self.line_drawing = False
        self.application_cursor_keys = False
        self.cursor_visible = True

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i, n = 0, len(data)
        while i < n:
            b = data[i]
            if b == 0x1B:
                end = self._escape(data, i)
                if end is None:
                    self.pending = data[i:]
                    return
                i = end
            elif b == 0x0D:
                self.x, self.wrap_pending = 0, False
                i += 1
            elif b == 0x0A:
                self._line_feed()
                i += 1
            elif b == 0x08:
                self.x, self.wrap_pending = max(0, self.x - 1), False
                i += 1
            elif b in (0x0E, 0x0F):  # SO / SI: no G1 set is used; SI is the normal set
                i += 1
            elif b < 0x20 or b == 0x7F:
                i += 1
            else:
                length = 1 if b < 0x80 else 2 if b >> 5 == 6 else 3 if b >> 4 == 14 else 4
                if i + length > n:
                    self.pending = data[i:]
                    return
                self._put(data[i:i + length].decode("utf-8", "replace"))
                i += length

    def _blank(self):
        return (" ", (self.attr[0], self.attr[1], ""))

    def _scroll_up(self, count=1):
        for _ in range(count):
            self.cells.pop(self.top)
            self.cells.insert(self.bottom, [self._blank()] * self.columns)

    def _scroll_down(self, count=1):
        for _ in range(count):
            self.cells.pop(self.bottom)
            self.cells.insert(self.top, [self._blank()] * self.columns)

    def _line_feed(self):
        self.wrap_pending = False
        if self.y == self.bottom:
            self._scroll_up()
        elif self.y < self.rows - 1:
            self.y += 1

    def _put(self, ch):
        if self.line_drawing:
            ch = LINE_DRAWING.get(ch, ch)
        if self.wrap_pending:
            self.x = 0
            self._line_feed()
        self.cells[self.y][self.x] = (ch, self.attr)
        self.last_char = ch
        if self.x == self.columns - 1:
            self.wrap_pending = True
        else:
            self.x += 1

    def _escape(self, data, i):
        if i + 1 >= len(data):
            return None
        kind = data[i + 1]
        if kind == ord("["):
            j = i + 2
            while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                j += 1
            if j >= len(data):
                return None
            self._csi(data[i + 2:j].decode("latin-1"), chr(data[j]))
            return j + 1
        if kind in (ord("("), ord(")"), ord("#")):
            if i + 2 >= len(data):
                return None
            if kind == ord("("):
                self.line_drawing = data[i + 2] == ord("0")
            return i + 3
        if kind == ord("M"):  # reverse index
            if self.y == self.top:
                self._scroll_down()
            elif self.y > 0:
                self.y -= 1
            return i + 2
        if kind == ord("D"):  # index
            self._line_feed()
            return i + 2
        if kind == ord("]"):  # OSC up to BEL or ST
            j = i + 2
            while j < len(data) and data[j] != 0x07 and data[j:j + 2] != b"\x1b\\":
                j += 1
            if j >= len(data):
                return None
            return j + (1 if data[j] == 0x07 else 2)
        if kind in (ord("P"), ord("_"), ord("^"), ord("X")):  # DCS (sixel), APC ... up to ST
            j = data.find(b"\x1b\\", i + 2)
            return None if j < 0 else j + 2
        return i + 2  # ESC = , ESC > , ESC 7 ...

    def _csi(self, params, final):
        if params.startswith("?"):
            if final in "hl" and "1" in params[1:].split(";"):
                self.application_cursor_keys = final == "h"
            if final in "hl" and "25" in params[1:].split(";"):
                self.cursor_visible = final == "h"
            return  # other private modes
        if params.startswith(">") or " " in params:
            return  # cursor shape and the like
        args = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []

        def arg(k, default=1):
            return args[k] if k < len(args) and args[k] else default

        blank = self._blank()
        if final in "Hf":
            self.y, self.x = min(arg(0), self.rows) - 1, min(arg(1), self.columns) - 1
        elif final == "d":
            self.y = min(arg(0), self.rows) - 1
        elif final in "G`":
            self.x = min(arg(0), self.columns) - 1
        elif final == "A":
            self.y = max(0, self.y - arg(0))
        elif final == "B":
            self.y = min(self.rows - 1, self.y + arg(0))
        elif final == "C":
            self.x = min(self.columns - 1, self.x + arg(0))
        elif final == "D":
            self.x = max(0, self.x - arg(0))
        elif final == "X":
            for k in range(self.x, min(self.columns, self.x + arg(0))):
                self.cells[self.y][k] = blank
        elif final == "K":
            mode = arg(0, 0)
            span = (range(self.x, self.columns) if mode == 0 else
                    range(0, self.x + 1) if mode == 1 else range(self.columns))
            for k in span:
                self.cells[self.y][k] = blank
        elif final == "J":
            mode = arg(0, 0)
            rows = (range(self.y + 1, self.rows) if mode == 0 else
                    range(0, self.y) if mode == 1 else range(self.rows))
            for r in rows:
                self.cells[r] = [blank] * self.columns
            if mode == 0:
                for k in range(self.x, self.columns):
                    self.cells[self.y][k] = blank
        elif final == "b":
            for _ in range(arg(0)):
                self._put(self.last_char)
            return
        elif final == "m":
            self._sgr(args or [0])
        elif final == "r":
            self.top = min(arg(0), self.rows) - 1
            self.bottom = min(arg(1, self.rows), self.rows) - 1
            if self.top >= self.bottom:
                self.top, self.bottom = 0, self.rows - 1
            self.x = self.y = 0
        elif final == "S":
            self._scroll_up(arg(0))
        elif final == "T":
            self._scroll_down(arg(0))
        elif final in "LM" and self.top <= self.y <= self.bottom:  # insert / delete lines
            for _ in range(arg(0)):
                if final == "L":
                    self.cells.pop(self.bottom)
                    self.cells.insert(self.y, [blank] * self.columns)
                else:
                    self.cells.pop(self.y)
                    self.cells.insert(self.bottom, [blank] * self.columns)
            self.x = 0
        elif final in "@P":  # insert / delete characters
            row = self.cells[self.y]
            for _ in range(min(arg(0), self.columns - self.x)):
                if final == "@":
                    row.insert(self.x, blank)
                    row.pop()
                else:
                    row.pop(self.x)
                    row.append(blank)
        self.wrap_pending = False

    def _sgr(self, args):
        fg, bg, renditions = self.attr
        on = set(int(r) for r in renditions.split(";") if r)
        k = 0
        while k < len(args):
            p = args[k]
            if p == 0:
                fg = bg = ""
                on.clear()
            elif p in RENDITIONS:
                on.add(p)
            elif p in RENDITIONS.values():
                on -= {r for r, off in RENDITIONS.items() if off == p}
            elif p in (38, 48) and k + 2 < len(args) and args[k + 1] == 5:
                if p == 38:
                    fg = "38;5;%d" % args[k + 2]
                else:
                    bg = "48;5;%d" % args[k + 2]
                k += 2
            elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                fg = str(p)
            elif 40 <= p <= 47 or 100 <= p <= 107 or p == 49:
                bg = str(p)
            k += 1
        self.attr = (fg, bg, ";".join(str(r) for r in sorted(on)))

    def snapshot(self):
        """The cells, with the cursor (x, y, visible) as attributes."""
        shot = Snapshot(list(row) for row in self.cells)
        shot.x, shot.y, shot.cursor_visible = min(self.x, self.columns - 1), self.y, self.cursor_visible
        shot.attr = self.attr
        return shot

    def text(self):
        return "\n".join("".join(c for c, _ in row) for row in self.cells)


class Snapshot(list):
    """A screen's rows of (character, attributes) cells; x, y and
    cursor_visible tell where the cursor is."""
    x = y = 0
    cursor_visible = True
    attr = None  # the terminal's attributes (fg, bg, renditions), None: unknown


def _csi_length(*numbers):
    return 3 + len(";".join(str(n) for n in numbers))


def _move_bytes(fr, to):
    """The fewest bytes that move the cursor from fr to to (row, column;
    fr None: unknown): an address, or along the row (forward, back, carriage
    return), or a few line feeds and along."""
    (r, c) = to
    best = _csi_length(r + 1) if c == 0 else _csi_length(r + 1, c + 1)  # CUP
    if fr is None:
        return best
    r0, c0 = fr
    if (r0, c0) == (r, c):
        return 0
    along = lambda a, b: 0 if a == b else min(_csi_length(b - a), b - a) if b > a else min(  # noqa: E731
        1 if a - b == 1 else _csi_length(a - b), 1 + (0 if b == 0 else _csi_length(b)))
    if r0 == r:
        return min(best, along(c0, c), _csi_length(c + 1))  # CUF / written again, BS / CR, HPA
    if r > r0:
        best = min(best, (r - r0) + min(along(c0, c), _csi_length(c + 1)))  # LF keeps the column
    return best


def _look(cell):
    """What of a cell's attributes shows: a blank (not in reverse video)
    shows only its background."""
    ch, (fg, bg, rend) = cell
    if ch == " " and "7" not in rend.split(";"):
        return (None, bg, None)
    return (fg, bg, rend)


def _sgr_bytes(current, look):
    """The bytes of the one SGR that takes the terminal's attributes from
    current (fg, bg, renditions; None: unknown) to show look."""
    fg, bg, rend = look
    if current is not None and (fg is None or fg == current[0]) and bg == current[1] and (
            rend is None or rend == current[2]):
        return 0, current
    want_rend = set(r for r in (rend if rend is not None else (current[2] if current else "")).split(";") if r)
    want = (fg if fg is not None else (current[0] if current else ""), bg, ";".join(sorted(want_rend)))
    have_rend = set(r for r in current[2].split(";") if r) if current else None
    params = []
    if current is None or not have_rend <= want_rend or (want[0] == "" and current[0]) or (bg == "" and current[1]):
        params = ["0"] + sorted(want_rend) + [p for p in want[:2] if p]  # reset, then all of it
    else:
        params = sorted(want_rend - have_rend)
        params += [p for p, q in zip(want[:2], current[:2]) if p != q]
    return 3 + len(";".join(params)), want


def _run_bytes(glyph, count):
    """count of one glyph in one look, written or repeated (REP), or, for
    blanks, erased (ECH, EL), whichever is shortest."""
    g = len(glyph.encode("utf-8"))
    best = count * g
    if count > 1:
        best = min(best, g + _csi_length(count - 1))
        if glyph == " ":
            best = min(best, _csi_length(count) if count > 1 else 3)
    return best


def _cells_bytes(before, after, cursor, cursor_to, look):
    """The least bytes that write the cells of after that before does not
    show: each changed glyph's UTF-8 (a run of one glyph in one look
    repeated or erased where that is shorter), one SGR where the look that
    shows changes along the cells sent (left to right, row by row), the
    cursor moved to each run of them and at the end to cursor_to (None:
    hidden).  Returns (changed cells, bytes)."""
    total = changed = 0
    rows, columns = len(after), len(after[0])
    for y in range(rows):
        x = 0
        while x < columns:
            if before[y][x] == after[y][x]:
                x += 1
                continue
            total += _move_bytes(cursor, (y, x))
            while x < columns and before[y][x] != after[y][x]:
                n, look = _sgr_bytes(look, _look(after[y][x]))
                same = 1
                while (x + same < columns and before[y][x + same] != after[y][x + same]
                       and after[y][x + same][0] == after[y][x][0] and _sgr_bytes(look, _look(after[y][x + same]))[0] == 0):
                    same += 1
                total += n + _run_bytes(after[y][x][0], same)
                changed += same
                x += same
            cursor = (y, x) if x < columns else None  # at the margin the cursor waits: unknown
    if cursor_to is not None:
        total += _move_bytes(cursor, cursor_to)
    return changed, total


def _scrolled(before, top, bottom, shift):
    """before with rows top..bottom scrolled by shift (> 0 up), the rows
    brought in blank."""
    rows = [list(row) for row in before]
    blank = [(" ", ("", "", ""))] * len(before[0])
    for _ in range(abs(shift)):
        if shift > 0:
            rows.pop(top)
            rows.insert(bottom, list(blank))
        else:
            rows.pop(bottom)
            rows.insert(top, list(blank))
    return rows


def _scrolls(before, after):
    """Every scroll worth trying: for each shift, each block of rows of
    after that before holds shifted, with the rows it comes from."""
    rows = len(after)
    for shift in range(-(rows - 1), rows):
        if shift == 0:
            continue
        r = 0
        while r < rows:
            if not 0 <= r + shift < rows or after[r] != before[r + shift]:
                r += 1
                continue
            first = r
            while r < rows and 0 <= r + shift < rows and after[r] == before[r + shift]:
                r += 1
            top, bottom = (first, r - 1 + shift) if shift > 0 else (first + shift, r - 1)
            yield top, bottom, shift


def minimum_bytes(before, after):
    """Changed cells and the floor for them: the least bytes any encoder that
    writes each changed cell could send -- the changed glyphs' UTF-8, one SGR
    per run of one look (a blank shows only its background), a run of one
    glyph repeated (or blanks erased) where that is shorter, the cursor moves
    to the runs and to the cursor's place at the end, and the best scroll of
    rows that moved (the region set, scrolled, set back) where a scroll
    leaves less to write.  The terminal is taken to have what xterm has
    (repeat, erase, scroll regions)."""
    end = (after.y, after.x) if getattr(after, "cursor_visible", False) else None
    start = (before.y, before.x) if hasattr(before, "y") else None
    look = getattr(before, "attr", None)
    changed, best = _cells_bytes(before, after, start, end, look)
    rows = len(after)
    for top, bottom, shift in _scrolls(before, after):
        scroll = _csi_length(top + 1, bottom + 1) + _csi_length(abs(shift)) + _csi_length(1, rows)
        if scroll >= best:
            continue
        _, rest = _cells_bytes(_scrolled(before, top, bottom, shift), after, (0, 0), end, look)
        best = min(best, scroll + rest)
    return changed, best


class Run:
    """A program in a pseudo-terminal of 80x25 in a fresh folder.  `argv`
    replaces the plain program name, `env` is added to (a value of None
    removes) the environment, `files` are copied into the folder first, and
    `on_output(chunk)` sees every chunk the program writes (to answer a
    terminal query, for instance)."""

    def __init__(self, binary, argv=None, env=None, files=(), on_output=None):
        self.workdir = tempfile.mkdtemp(prefix="tavik-bench-")
        for path in files:
            shutil.copy(path, self.workdir)
        self.screen = VtScreen()
        self.on_output = on_output
        environment = dict(os.environ, TERM="xterm-256color")
        environment.pop("ESCDELAY", None)
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(self.workdir)
                os.execve(binary, argv or [binary], environment)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd

    def read_until_quiet(self, until=None, timeout=10.0):
        """Reads output until `until(screen text)` holds and then nothing
        comes for QUIET seconds.  Returns (bytes, time of the last byte,
        time of the first byte).  Output is only taken in while it flows and
        parsed once it pauses, so that the parser never holds the program up
        and the times are those of the program, not of this script."""
        called = time.monotonic()
        deadline = called + timeout
        chunks, unparsed, last, first = [], [], None, None
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.01)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                now = time.monotonic()
                first = first or now
                last = now
                chunks.append(chunk)
                unparsed.append(chunk)
                if self.on_output:
                    self.on_output(chunk)
                continue
            if unparsed:
                self.screen.feed(b"".join(unparsed))
                unparsed = []
            settled = until is None or until(self.screen.text())
            if settled and last is not None and time.monotonic() - last >= QUIET:
                break
            if until is None and last is None and time.monotonic() - called > 2:
                break  # nothing at all came
        else:
            raise RuntimeError("no quiet screen within %.0f s; the screen:\n%s" %
                               (timeout, self.screen.text()))
        if unparsed:
            self.screen.feed(b"".join(unparsed))
        return b"".join(chunks), last, first

    def send(self, data):
        os.write(self.fd, data)

    def cursor_key(self, letter):
        """An arrow key ("A" up, "B" down, "C" right, "D" left) as the
        terminal sends it in the cursor-key mode the program chose."""
        prefix = b"\x1bO" if self.screen.application_cursor_keys else b"\x1b["
        return prefix + letter.encode()

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)
        shutil.rmtree(self.workdir, ignore_errors=True)


def contains(*texts):
    return lambda screen: all(t in screen for t in texts)


def one_run(binary):
    r = Run(binary)
    try:
        _, last, _ = r.read_until_quiet(contains(h.ABOUT_TITLE, *h.ABOUT_LINES, "ПРОБЕЛ"))
        first_frame = last - r.start

        # The rest of start-up, as the end-to-end harness goes through it.
        r.send(b" ")
        r.read_until_quiet(contains(h.HELP_LEGEND))
        sent = time.monotonic()
        r.send(b"\x1b")
        _, _, first = r.read_until_quiet(contains(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ"))
        esc_latency = first - sent
        r.send(b"\r")
        r.send(b"\r")
        r.send(b"\r")
        r.read_until_quiet(lambda s: "ПРОБЕЛ" in s.split("\n")[-1])
        r.send(b" ")
        r.read_until_quiet(contains("ГЛАВНОЕ МЕНЮ", h.MAIN_MENU_ITEMS[-1].strip()))

        before = r.screen.snapshot()
        r.send(r.cursor_key("B"))  # Down, as the terminal sends it in the mode the program chose
        data, _, _ = r.read_until_quiet(None)
        after = r.screen.snapshot()
        cells, least = minimum_bytes(before, after)
        return first_frame, esc_latency, len(data), cells, least
    finally:
        r.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("tavik terminal benchmark: %s, TERM=xterm-256color, %dx%d" % (binary, COLUMNS, ROWS))
    print("%4s %15s %8s %11s %6s %8s %6s" % ("run", "first frame ms", "Esc ms", "Down bytes",
                                           "cells", "floor", "ratio"))
    rows = []
    for k in range(runs):
        frame, esc, down, cells, least = one_run(binary)
        rows.append((frame, esc, down, cells, least))
        print("%4d %15.1f %8.1f %11d %6d %8d %6.2f" % (k + 1, frame * 1000, esc * 1000, down,
                                                      cells, least, down / least if least else 0))
    frames = sorted(r[0] for r in rows)
    escs = sorted(r[1] for r in rows)
    print("median first frame %.1f ms, median Esc %.1f ms, Down %d bytes for %d cells "
          "(floor %d)" % (frames[len(frames) // 2] * 1000, escs[len(escs) // 2] * 1000,
                            rows[-1][2], rows[-1][3], rows[-1][4]))


if __name__ == "__main__":
    main()
