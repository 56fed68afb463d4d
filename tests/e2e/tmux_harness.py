"""Runs the real tavik binary in a private tmux server for end-to-end tests.

Each session gets its own tmux socket (-L) and no configuration (-f /dev/null),
an 80x25 window without a status line, the chosen TERM and a fresh temporary
working folder.  The program is started through a small shell script that
records its process id, its exit code and the terminal settings after it
ended (`stty -a`), and then keeps the pane open so that the screen left behind
can still be looked at.

Python standard library only; run by /usr/bin/python3.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

# The terminal types every end-to-end test runs under.
TERMS = ("tmux-256color", "xterm", "screen")

# The exit code of a script whose cases passed except some that were skipped
# (registered as the tests' SKIP_RETURN_CODE, so that ctest reports them as
# skipped, not passed).
SKIP_EXIT_CODE = 77

# The program under test and the source tree, set by main() from the command line.
BINARY = None
SOURCE_DIR = None

# DOS colours of the standard text palette.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHT_GREY = range(8)
DARK_GREY, WHITE, YELLOW = 8, 15, 14

# xterm-256 colour index used for each of the 16 text colours (the nearest cube
# or grey-ramp entry to the CGA palette).
_INDEX_256 = (16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231)
_DOS_OF_256 = {index: dos for dos, index in enumerate(_INDEX_256)}

# ANSI colour order is red-green-blue in bits 0-2, DOS order blue-green-red.
def _ansi_to_dos(ansi):
    low = ansi & 7
    return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2) | (ansi & 8)


HELP_LEGEND = "ESC - Выход"  # the help viewer's key legend
REGISTRATION_TITLE = "Регистрация"

MAIN_MENU_ITEMS = (
    " Помощь                 ",
    " У-параметры            ",
    " Допустимый коэфф. шума ",
    " Реальный коэфф. шума   ",
    " Расчет фильтра ВЦ, УРЧ ",
    " Просмотр               ",
    " Печать                 ",
    " О программе            ",
    " Выход                  ",
)
MENU_COLUMN, MENU_ROW = 10, 5  # first cell of item 1 (1-based)

ABOUT_TITLE = "О программе"
ABOUT_LINES = (
    "TAVIK - Комплексная программа расчета",
    "коэффициента шума и селективности",
    "по побочным каналам приема",
)


class Key(str):
    """A tmux key name (as opposed to literal text) in a list of typing."""


class Cell:
    """One captured screen cell: its text and colours as DOS colour numbers."""

    __slots__ = ("ch", "fg", "bg", "bold", "blink", "raw_fg", "raw_bg")

    def __init__(self, ch, state):
        self.ch = ch
        self.raw_fg, self.raw_bg, self.bold, self.blink = state
        self.fg = _dos_colour(self.raw_fg, self.bold, foreground=True)
        self.bg = _dos_colour(self.raw_bg, False, foreground=False)

    def look(self):
        """(fg, bg); fg is None for a blank, whose foreground cannot be seen
        (terminals erase runs of blanks with the background colour only)."""
        return (None if self.ch == " " else self.fg, self.bg)

    def __repr__(self):
        return "Cell(%r fg=%s bg=%s%s%s)" % (self.ch, self.fg, self.bg,
                                            " bold" if self.bold else "",
                                            " blink" if self.blink else "")


def _dos_colour(raw, bold, foreground):
    """A captured colour as a DOS colour number; None for the terminal default."""
    if raw is None:
        return None
    kind, value = raw
    if kind == "256":
        if value < 16:
            dos = _ansi_to_dos(value)
        else:
            dos = _DOS_OF_256.get(value, ("256", value))
    else:
        dos = _ansi_to_dos(value)
    if foreground and bold and isinstance(dos, int) and dos < 8 and kind == "ansi":
        dos += 8  # eight-colour terminals show bright text as bold
    return dos


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_capture(text, columns=80):
    """Turns `capture-pane -e -p` output into rows of Cells.

    tmux carries the graphic state from one line to the next, as a terminal
    would, so the whole capture is read in one pass.
    """
    fg = bg = None
    bold = blink = False
    rows = []
    for line in text.split("\n"):
        cells = []
        pos = 0
        while pos < len(line):
            m = _SGR.match(line, pos)
            if m:
                params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg = bg = None
                        bold = blink = False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif 30 <= p <= 37:
                        fg = ("ansi", p - 30)
                    elif 90 <= p <= 97:
                        fg = ("ansi", p - 90 + 8)
                    elif 40 <= p <= 47:
                        bg = ("ansi", p - 40)
                    elif 100 <= p <= 107:
                        bg = ("ansi", p - 100 + 8)
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                        colour = ("256", params[i + 2])
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 2
                    i += 1
                pos = m.end()
                continue
            if line[pos] == "\x1b":  # some other sequence: skip it
                pos += 1
                continue
            cells.append(Cell(line[pos], (fg, bg, bold, blink)))
            pos += 1
        rows.append(cells)
    return rows


class Screen:
    """A captured screen: plain text rows and, when captured with colours, cells."""

    def __init__(self, text, cells=None):
        self.rows = text.split("\n")
        self.cells = cells

    def row(self, number):
        """Row `number` (1-based) as text, padded to 80 columns."""
        text = self.rows[number - 1] if number - 1 < len(self.rows) else ""
        return text.ljust(80)

    def text(self, column, row, length):
        return self.row(row)[column - 1:column - 1 + length]

    def cell(self, column, row):
        line = self.cells[row - 1] if row - 1 < len(self.cells) else []
        if column - 1 < len(line):
            return line[column - 1]
        return None  # tmux leaves trailing default blanks out

    def looks(self, column, row, length):
        """Cell.look() of each cell of a run."""
        out = []
        for c in range(column, column + length):
            cell = self.cell(c, row)
            out.append(cell.look() if cell else (None, None))
        return out

    def has_colours(self, column, row, length, fg, bg):
        """Every cell of the run on background bg, every visible one in fg."""
        return all(look in ((fg, bg), (None, bg)) for look in self.looks(column, row, length))

    def same_looks(self, other, row):
        """Row `row` has the same colours on both screens.  A cell tmux does
        not report (erased to the end of a line with the background colour) is
        taken to be the same as any."""
        unknown = (None, None)
        return all(a == b or unknown in (a, b)
                   for a, b in zip(self.looks(1, row, 80), other.looks(1, row, 80)))

    def __contains__(self, text):
        return any(text in r for r in self.rows)

    def dump(self):
        return "\n".join("%2d|%s|" % (i + 1, r.ljust(80)) for i, r in enumerate(self.rows))


_RUN_SCRIPT = r"""
# Runs the program, then records how it ended and leaves the pane open.
ulimit -c 0 2>/dev/null
trap true INT
sh -c 'echo $$ > pid.tmp; mv pid.tmp pid; exec "$0"' "$TAVIK_BINARY"
echo $? > rc.tmp
stty -a > stty.txt 2>&1
mv rc.tmp rc
exec sleep 86400
"""


class TmuxSession:
    """The program in a private tmux server.  Use as a context manager."""

    def __init__(self, binary, term="tmux-256color", columns=80, rows=25, env=None,
                 command=None, ignore_hangup=False):
        self.binary = os.path.abspath(binary)
        self.term = term
        self.columns, self.rows = columns, rows
        self.env = dict(env or {})
        self.command = command
        self.ignore_hangup = ignore_hangup  # start the program with SIGHUP ignored (nohup)
        self.socket = "tavik-e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.workdir = None
        self.started = False

    # --- lifetime -----------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        self.workdir = tempfile.mkdtemp(prefix="tavik-e2e-")
        script = os.path.join(self.workdir, ".run.sh")
        with open(script, "w") as f:
            if self.ignore_hangup:
                f.write("trap '' HUP\n")
            f.write(_RUN_SCRIPT)
        assignments = ["TERM=" + self.term, "TAVIK_BINARY=" + self.binary]
        assignments += ["%s=%s" % kv for kv in sorted(self.env.items())]
        command = self.command or ("env " + " ".join(_quote(a) for a in assignments) +
                                   " sh " + _quote(script))
        self.started = True
        self.tmux("start-server", ";",
                  "set-option", "-g", "status", "off", ";",
                  "set-option", "-g", "default-terminal", self.term, ";",
                  "set-option", "-g", "history-limit", "0", ";",
                  "new-session", "-d", "-s", "tavik", "-x", str(self.columns),
                  "-y", str(self.rows), "-c", self.workdir, command)

    def close(self):
        # A program that outlived its terminal (a failed test) is ended too.
        pid_file = self._file("pid") if self.workdir else None
        if pid_file and os.path.exists(pid_file) and not os.path.exists(self._file("rc")):
            try:
                with open(pid_file) as f:
                    pid = int(f.read().strip())
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if f.read().split(b"\0")[0] == self.binary.encode():
                        os.kill(pid, signal.SIGKILL)
            except (OSError, ValueError):
                pass
        if self.started:
            subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.started = False
            # A killed server leaves its socket file behind.
            socket_dir = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"),
                                      "tmux-%d" % os.getuid())
            try:
                os.remove(os.path.join(socket_dir, self.socket))
            except OSError:
                pass
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    # --- keys ---------------------------------------------------------------

    def keys(self, *names):
        """Key names as tmux knows them: Down, Up, Enter, Space, Escape, Home,
        End, PPage, NPage, F1, C-c ..."""
        for name in names:
            self.tmux("send-keys", "-t", "tavik", name)

    def type(self, text):
        """Literal text (UTF-8), sent in one burst."""
        self.tmux("send-keys", "-t", "tavik", "-l", text)

    def raw(self, data):
        """Bytes as a terminal would send them, e.g. an escape sequence."""
        hexes = ["%02x" % b for b in data]
        self.tmux("send-keys", "-t", "tavik", "-H", *hexes)

    def enter_field(self, field):
        """Types a field and Enter.  `field` is None (Enter alone), a text, or
        a list of texts and Key("BSpace")-style key names."""
        if field is None:
            field = []
        elif isinstance(field, str):
            field = [field]
        for part in field:
            if isinstance(part, Key):
                self.keys(str(part))
            else:
                self.type(part)
        self.keys("Enter")

    # --- screen -------------------------------------------------------------

    def capture(self, colours=False):
        text = self.tmux("capture-pane", "-t", "tavik", "-p")
        if text.endswith("\n"):
            text = text[:-1]
        cells = None
        if colours:
            # -N keeps trailing blanks, so every cell of a row is there.
            coloured = self.tmux("capture-pane", "-t", "tavik", "-p", "-e", "-N")
            if coloured.endswith("\n"):
                coloured = coloured[:-1]
            cells = parse_capture(coloured)
        return Screen(text, cells)

    def wait_for(self, *texts, timeout=10.0, colours=False, absent=()):
        """Waits until every text is on the screen (and none of `absent`);
        returns that screen.  On timeout fails with a dump of the screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.capture(colours=colours)
            if all(t in screen for t in texts) and not any(t in screen for t in absent):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("waited %.1f s for %r%s (TERM=%s); the screen:\n%s" % (
                    timeout, texts, " without %r" % (absent,) if absent else "", self.term,
                    screen.dump()))
            time.sleep(0.05)

    def wait_until(self, predicate, what, timeout=10.0, colours=True):
        """Waits until predicate(screen) holds; returns that screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.capture(colours=colours)
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("waited %.1f s for %s (TERM=%s); the screen:\n%s" % (
                    timeout, what, self.term, screen.dump()))
            time.sleep(0.05)

    def settle(self, quiet=0.3, timeout=5.0):
        """Waits until the screen has not changed for `quiet` seconds; returns it."""
        deadline = time.monotonic() + timeout
        last, stable_since = None, time.monotonic()
        while True:
            now = self.tmux("capture-pane", "-t", "tavik", "-p", "-e")
            if now != last:
                last, stable_since = now, time.monotonic()
            elif time.monotonic() - stable_since >= quiet or time.monotonic() > deadline:
                return self.capture(colours=True)
            time.sleep(0.05)

    def pane_flags(self):
        """tmux's view of the terminal modes: cursor shown, alternate screen,
        application cursor keys, keypad mode."""
        out = self.tmux("display-message", "-p", "-t", "tavik",
                        "#{cursor_flag} #{alternate_on} #{keypad_cursor_flag} #{keypad_flag}")
        cursor, alternate, cursor_keys, keypad = out.split()
        return {"cursor": cursor == "1", "alternate": alternate == "1",
                "cursor_keys": cursor_keys == "1", "keypad": keypad == "1"}

    def hang_up(self):
        """The terminal goes away: the tmux server and its pane are killed."""
        self.tmux("kill-server", check=False)

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "tavik", "-x", str(columns), "-y", str(rows))

    # --- the program --------------------------------------------------------

    def _file(self, name):
        return os.path.join(self.workdir, name)

    def pid(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self._file("pid")):
            if time.monotonic() > deadline:
                raise AssertionError("the program never started")
            time.sleep(0.02)
        with open(self._file("pid")) as f:
            return int(f.read().strip())

    def kill(self, sig=signal.SIGTERM):
        os.kill(self.pid(), sig)

    def exit_code(self, timeout=10.0):
        """Waits for the program to end; its exit status as the shell saw it
        (128 + n for a signal n)."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(self._file("rc")):
            if time.monotonic() > deadline:
                try:
                    screen = self.capture().dump()
                except RuntimeError:
                    screen = "(no terminal any more)"
                raise AssertionError("the program did not end within %.0f s (TERM=%s); "
                                     "the screen:\n%s" % (timeout, self.term, screen))
            time.sleep(0.05)
        with open(self._file("rc")) as f:
            return int(f.read().strip())

    def running(self):
        return not os.path.exists(self._file("rc"))

    def stty_modes(self):
        """The local and input modes `stty -a` reported after the program ended,
        as a set of words ("echo", "-echo", "icanon", ...)."""
        self.exit_code()
        with open(self._file("stty.txt")) as f:
            return set(f.read().replace(";", " ").split())

    # --- steps of the program that several tests share ----------------------

    def wait_for_about(self, timeout=10.0):
        # The Space prompt on row 25 is drawn last: with it the box is complete.
        return self.wait_until(
            lambda sc: ABOUT_TITLE in sc and all(t in sc for t in ABOUT_LINES) and "ПРОБЕЛ" in sc.row(25),
            "the whole About box with its Space prompt", timeout=timeout)

    def to_main_menu(self, name=None, group=None, report=None):
        """From start-up to the main menu with item 1 highlighted; returns that
        screen.  Start-up: the About box (Space), the help viewer (Esc), the
        registration form (name, group and report file base name; None takes
        the default with a plain Enter), its Space prompt.  Keep every step of
        start-up here, so that a change to it is made in one place."""
        self.wait_for_about()
        return self.leave_about_to_menu(name, group, report)

    def leave_about_to_menu(self, name=None, group=None, report=None):
        """The rest of start-up, from the About box on the screen."""
        self.keys("Space")
        self.wait_for(HELP_LEGEND, absent=(ABOUT_LINES[0],))
        self.keys("Escape")
        self.wait_for(REGISTRATION_TITLE, "ВАШЕ ИМЯ", absent=(HELP_LEGEND,))
        for field in (name, group, report):
            self.enter_field(field)
        self.wait_until(lambda sc: REGISTRATION_TITLE in sc and "ПРОБЕЛ" in sc.row(25),
                        "the Space prompt under the registration form", colours=False)
        self.keys("Space")
        return self.wait_for_menu(highlighted=1)

    def wait_for_menu(self, highlighted, timeout=10.0):
        def ready(screen):
            return ("ГЛАВНОЕ МЕНЮ" in screen and ABOUT_LINES[0] not in screen
                    and menu_highlight(screen) == highlighted)
        return self.wait_until(ready, "the main menu with item %d highlighted" % highlighted,
                               timeout=timeout)

    def choose_menu_item(self, number):
        """From the main menu with item 1 highlighted: Down to `number`, Enter."""
        for _ in range(number - 1):
            self.keys("Down")
        self.wait_for_menu(highlighted=number)
        self.keys("Enter")

    def move_to_catalogue_line(self, text):
        """In the transistor list: Down until the line holding text is highlighted."""
        for _ in range(20):
            screen = self.capture(colours=True)
            row = catalogue_highlight(screen)
            if row is not None and text in screen.row(row):
                return
            before = row
            self.keys("Down")
            self.wait_until(lambda sc: catalogue_highlight(sc) not in (None, before),
                            "the highlight to move", colours=True)
        raise AssertionError("no list line with %r" % text)


# --- test classes -----------------------------------------------------------

class ProgramTests:
    """Base of the tests that drive the program in a tmux session.  Not a
    TestCase itself: for_each_terminal (or a TestCase subclass) makes it one."""

    TERM = TERMS[0]

    def session(self, **kwargs):
        """The program under test in a new session under this class's terminal type."""
        return TmuxSession(BINARY, term=self.TERM, **kwargs)


def for_each_terminal(prefix):
    """Class decorator: the tests of a ProgramTests class once under each
    terminal type, as the TestCase classes <prefix>_<terminal type> of its
    module.  The class itself stays a plain base and is not run."""
    def make(tests):
        module = sys.modules[tests.__module__].__dict__
        for term in TERMS:
            name = prefix + "_" + term.replace("-", "_")
            module[name] = type(name, (tests, unittest.TestCase), {"TERM": term})
        return tests
    return make


# --- expected files ---------------------------------------------------------

def cp866(text):
    """CP866 bytes made by iconv, not by the program's own table."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP866"], input=text.encode(),
                          stdout=subprocess.PIPE, check=True).stdout


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


# The results file's header after registration with every default.
DEFAULT_HEADER = ["      ВАШЕ ИМЯ     : Неизвестный", "      ГРУППА       : Неизвестная", "",
                  "      " + "─" * 34, ""]


def catalogue_highlight(screen):
    """The row of the transistor-list line shown black on green, or None."""
    rows = [r for r in range(9, 23) if screen.has_colours(18, r, 6, BLACK, GREEN)]
    return rows[0] if len(rows) == 1 else None


def menu_highlight(screen):
    """The number of the main-menu item shown black on green, or None (also when
    the items are not where they belong, or more than one is highlighted)."""
    found = None
    for i, item in enumerate(MAIN_MENU_ITEMS):
        row = MENU_ROW + i
        if screen.text(MENU_COLUMN, row, len(item)) != item:
            return None
        if screen.has_colours(MENU_COLUMN, row, len(item), BLACK, GREEN):
            if found is not None:
                return None
            found = i + 1
        elif not screen.has_colours(MENU_COLUMN, row, len(item), BLACK, LIGHT_GREY):
            return None
    return found


def _quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


def run_tests(argv):
    """unittest's main with verbose output; exits 0 when every case passed,
    SKIP_EXIT_CODE when none failed but some were skipped (a last line
    "skipped: <reasons>" says why) and 1 when any failed."""
    result = unittest.main(argv=argv, verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        reasons = []
        for _, reason in result.skipped:
            if reason not in reasons:
                reasons.append(reason)
        passed = result.testsRun - sum(isinstance(t, unittest.TestCase) for t, _ in result.skipped)
        print("skipped: %s (%d skipped, %d passed)" % ("; ".join(reasons), len(result.skipped),
                                                        max(passed, 0)))
        sys.stdout.flush()
        sys.exit(SKIP_EXIT_CODE)
    sys.exit(0)


def skip_script(reason):
    """Ends a script none of whose cases can run here, as skipped."""
    print("skipped: " + reason)
    sys.stdout.flush()
    sys.exit(SKIP_EXIT_CODE)


def main(test_module_globals, needs_tmux=True):
    """unittest main for a test script run as: script <tavik binary> [source dir]
    [unittest arguments].  The source dir defaults to the tree the script is in."""
    global BINARY, SOURCE_DIR
    if len(sys.argv) < 2:
        sys.exit("usage: %s <tavik binary> [source dir]" % sys.argv[0])
    binary = sys.argv[1]
    if not os.access(binary, os.X_OK):
        sys.exit("not an executable: %s" % binary)
    if needs_tmux and shutil.which("tmux") is None:
        skip_script("tmux not found")
    BINARY = os.path.abspath(binary)
    SOURCE_DIR = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                                 os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    test_module_globals["BINARY"] = BINARY
    test_module_globals["SOURCE_DIR"] = SOURCE_DIR
    run_tests([sys.argv[0]] + sys.argv[3:])
