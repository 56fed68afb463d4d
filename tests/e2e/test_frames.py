"""End to end: the frames the program sends show the same screens whatever
short forms the terminal has.  One walk through the program (the About box,
the help viewer, a form, the main menu, the About box closed over it, the
filter's report in the viewer, the plot in braille, the results file) runs
twice in a pseudo-terminal: once with TERM=xterm-256color (repeating any
character, erasing characters, scroll regions, back-colour erase) and once
with the same description less those; every output byte of each goes into a
terminal emulator (pyte, with the repeat and scroll sequences xterm has), and
at each step the two screens must agree cell for cell: the glyph, the
background, and the foreground and renditions of every cell that is not
blank.

Run: /usr/bin/python3 tests/e2e/test_frames.py <tavik binary> <source dir>
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

try:
    import pyte
except ImportError:  # Debian's python3-pyte
    pyte = None

BINARY = None
SOURCE_DIR = None

# xterm-256color without what makes the short forms: every cell written.
PLAIN_TERMINFO = """xterm-plain|xterm-256color that writes every cell,
\trep@, ech@, csr@, indn@, rin@, bce@, use=xterm-256color,
"""
QUIET = 0.12  # seconds without output that end a step
FILTER_REPORT = "РАСЧЕТ ФИЛЬТРА (Esc построение графика)"
PROMPT = "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ"
APC = re.compile(rb"\x1b_.*?\x1b\\\\", re.S)  # the kitty query: no terminal here shows it


if pyte is not None:
    class Screen(pyte.Screen):
        """pyte's screen with ESC [ n b (the character before, n times more)
        and ESC [ n S / T (the scroll region's text up / down n rows)."""

        last = " "

        def draw(self, data):
            super().draw(data)
            if data:
                self.last = data[-1]

        def repeat_last(self, count=1, *args, **kwargs):
            self.draw(self.last * max(count or 1, 1))

        def _scroll(self, count, up):
            x, y = self.cursor.x, self.cursor.y
            top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
            self.cursor.y = top
            (self.delete_lines if up else self.insert_lines)(max(count or 1, 1))
            self.cursor.x, self.cursor.y = x, y

        def scroll_up(self, count=1, *args, **kwargs):
            self._scroll(count, True)

        def scroll_down(self, count=1, *args, **kwargs):
            self._scroll(count, False)

    class Stream(pyte.ByteStream):
        csi = dict(pyte.ByteStream.csi, b="repeat_last", S="scroll_up", T="scroll_down")


class Walk:
    """The program in a pseudo-terminal of 80x25, its output shown by pyte."""

    def __init__(self, env):
        self.workdir = tempfile.mkdtemp(prefix="tavik-frames-")
        for name in ("tavik.hlp", "tavik_b.dat", "tavik_p.dat"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), self.workdir)
        self.screen = Screen(80, 25)
        self.stream = Stream(self.screen)
        environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", **env)
        for name in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY", "TAVIK_GRAPHICS", "ESCDELAY"):
            environment.pop(name, None)
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(self.workdir)
                os.execve(BINARY, [BINARY], environment)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.application_keys = False

    def step(self, keys, until, timeout=15):
        """Sends keys, then takes in the output until the screen's text
        satisfies `until` and nothing more comes for a while; returns the
        screen."""
        if keys:
            os.write(self.fd, keys)
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.02)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    break
                if b"\x1b[c" in chunk:  # the terminal shows no pictures of its own
                    os.write(self.fd, b"\x1b[?62;22c")
                if b"\x1b[?1h" in chunk:
                    self.application_keys = True
                self.stream.feed(APC.sub(b"", chunk))
                last = time.monotonic()
            elif until(self.text()) and time.monotonic() - last >= QUIET:
                return self.cells()
        raise AssertionError("waited for the screen; it shows:\n" + self.text())

    def arrow(self, letter, times=1):
        return ((b"\x1bO" if self.application_keys else b"\x1b[") + letter) * times

    def text(self):
        return "\n".join(self.screen.display)

    def cells(self):
        """Each cell as what of it shows: a blank only its background."""
        out = []
        for y in range(25):
            row = []
            for x in range(80):
                c = self.screen.buffer[y][x]
                if c.data == " " and not c.reverse:
                    row.append((" ", c.bg))
                else:
                    row.append((c.data, c.fg, c.bg, c.bold, c.reverse))
            out.append(row)
        return out

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)
        shutil.rmtree(self.workdir, ignore_errors=True)


def walk(env):
    """The screens of one walk through the program, by step name."""
    w = Walk(env)
    shown = {}
    menu = lambda s: "ГЛАВНОЕ МЕНЮ" in s and h.ABOUT_LINES[0] not in s  # noqa: E731
    try:
        shown["About box"] = w.step(b"", lambda s: h.ABOUT_LINES[0] in s and "ПРОБЕЛ" in s)
        shown["help viewer"] = w.step(b" ", lambda s: h.HELP_LEGEND in s)
        shown["help viewer, Down"] = w.step(w.arrow(b"B"), lambda s: True)
        shown["help viewer, PgDn"] = w.step(b"\x1b[6~", lambda s: True)
        shown["registration"] = w.step(b"\x1b", lambda s: h.REGISTRATION_TITLE in s)
        shown["typed in a field"] = w.step("Ж7\x7f".encode(), lambda s: "Ж" in s)
        w.step(b"\r\r\r", lambda s: "ПРОБЕЛ" in s.split("\n")[-1])
        shown["main menu"] = w.step(b" ", menu)
        shown["main menu, Down"] = w.step(w.arrow(b"B"), lambda s: True)
        w.step(w.arrow(b"B", 6), lambda s: True)
        shown["About box over the menu"] = w.step(b"\r", lambda s: h.ABOUT_LINES[0] in s)
        shown["About box closed"] = w.step(b" ", menu)
        w.step(w.arrow(b"B", 4), lambda s: True)  # the menu starts again at its first item
        w.step(b"\r", lambda s: "Рабочая частота [кГц]" in s)
        w.step(b"\r" * 7, lambda s: PROMPT in s)
        w.step(b" ", lambda s: "Шаг изменения частоты F_ш [кГц]" in s)
        w.step(b"\r" * 8, lambda s: PROMPT in s and "    100.000" in s)
        shown["filter report"] = w.step(b" ", lambda s: FILTER_REPORT in s)
        shown["report, PgDn"] = w.step(b"\x1b[6~", lambda s: True)
        shown["report, Up"] = w.step(w.arrow(b"A"), lambda s: True)
        shown["report, Down by a line"] = w.step(w.arrow(b"B"), lambda s: True)
        shown["report, PgUp"] = w.step(b"\x1b[5~", lambda s: True)
        shown["report, End"] = w.step(b"\x1b[4~", lambda s: True)
        shown["plot in braille"] = w.step(b"\x1b", lambda s: "Noname.pcx" in s)
        shown["after the plot"] = w.step(b" ", menu)
        w.step(w.arrow(b"B", 5), lambda s: True)
        shown["results file"] = w.step(b"\r", lambda s: "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА" in s)
        shown["results file, PgDn"] = w.step(b"\x1b[6~", lambda s: True)
        os.kill(w.pid, signal.SIGWINCH)  # the same size: drawn anew from a cleared terminal
        shown["results file, drawn anew"] = w.step(b"", lambda s: True)
        shown["results file closed"] = w.step(b"\x1b", menu)
    finally:
        w.close()
    return shown


@unittest.skipIf(pyte is None, "pyte (python3-pyte) not installed")
@unittest.skipIf(shutil.which("tic") is None, "tic (ncurses-bin) not found")
class FrameTests(unittest.TestCase):
    def test_short_forms_show_what_every_cell_written_shows(self):
        scratch = tempfile.mkdtemp(prefix="tavik-terminfo-")
        try:
            source = os.path.join(scratch, "xterm-plain.src")
            with open(source, "w") as f:
                f.write(PLAIN_TERMINFO)
            subprocess.run(["tic", "-x", "-o", os.path.join(scratch, "terminfo"), source], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            short = walk({"TERM": "xterm-256color"})
            plain = walk({"TERM": "xterm-plain", "TERMINFO": os.path.join(scratch, "terminfo")})
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        self.assertEqual(list(short), list(plain))
        for name in short:
            for y in range(25):
                for x in range(80):
                    if short[name][y][x] != plain[name][y][x]:
                        self.fail("%s: cell %d,%d shows %r with the short forms, %r with every cell written"
                                  % (name, x + 1, y + 1, short[name][y][x], plain[name][y][x]))
        # The walk went where it meant to: a menu entry and the plot's caption.
        self.assertIn("Noname.pcx", "".join(c[0] for c in short["plot in braille"][24]))


if __name__ == "__main__":
    h.main(globals(), needs_tmux=False)
