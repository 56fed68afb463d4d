"""End to end: the frequency-response plot of the filter entry with every
default, in tmux.  Without pixels in the terminal and without a display it is
drawn on the text screen in braille dots, cell for cell as the PCX picture
says, with the title and every number of both axes as text; under Xvfb it
opens a window that shows the picture pixel for pixel.
Either way Space in the terminal ends it, and the PCX and PNG pictures lie
next to the results file.

Run: /usr/bin/python3 tests/e2e/test_plot.py <tavik binary> <source dir>
"""

import base64
import ctypes
import fcntl
import io
import os
import stat
import pty
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

try:
    from PIL import Image, ImageGrab
except ImportError:  # python3-pil is not installed
    Image = ImageGrab = None

BINARY = None
SOURCE_DIR = None

FILTER_ITEM = 5
CAPTION = "Рисунок: Noname.pcx, Noname.png. Схема: Noname.cir.  <ПРОБЕЛ> - продолжение"
BLACK, BLUE, GREEN, RED, LIGHT_GREY, WHITE = 0, 1, 2, 4, 7, 15
WINDOW_NOTE = "График показан в отдельном окне"
PALETTE = ((0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0xAA, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF))


def without_leak_check(env):
    """SDL and the display drivers it loads keep some memory to the end; in a
    sanitizer build the leak checker would call that the program's."""
    env = dict(env)
    env["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def to_plot(s):
    """From the main menu through both forms (all defaults) and the report
    (left with Esc) to the plot."""
    s.choose_menu_item(FILTER_ITEM)
    s.wait_for("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УРЧ", "Рабочая частота [кГц]")
    for _ in range(7):
        s.keys("Enter")
    s.wait_for("Эквивалентное затухание контуров d_e", "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ")
    s.keys("Space")
    s.wait_for("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УВЧ", "Шаг изменения частоты F_ш [кГц]")
    for _ in range(8):
        s.keys("Enter")
    s.wait_for("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ", "    100.000")
    s.keys("Space")
    s.wait_for("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА", "РАСЧЕТ ФИЛЬТРА (Esc построение графика)")
    s.keys("Escape")


def picture_colours(path):
    """The picture file as 480 rows of 640 palette indices (via Pillow)."""
    image = Image.open(path).convert("RGB")
    index = {rgb: i for i, rgb in enumerate(PALETTE)}
    pixels = image.load()
    return [[index[pixels[x, y]] for x in range(640)] for y in range(480)]


# The plot area and the colours the plot writes its texts in.
PLOT_X1, PLOT_Y1, PLOT_X2, PLOT_Y2 = 30, 30, 600, 450
TEXT_COLOURS = (2, 4)
TITLE = "ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС"
PROMPT = "Нажмите <ПРОБЕЛ> для продолжения"
# Braille dot bits by dot column and dot row.
DOT_BIT = ((0x01, 0x02, 0x04, 0x40), (0x08, 0x10, 0x20, 0x80))


def braille_look(rows, x, y):
    """(character, foreground or None for a blank, background) of the cell
    over the 8x20 pixels at (x, y): the commonest colour behind, the commonest
    of the others in front, a dot for each 4x5 block holding that colour."""
    count = [0] * 16
    for dy in range(20):
        for dx in range(8):
            count[rows[y + dy][x + dx]] += 1
    bg = max(range(16), key=lambda c: (count[c], -c))
    others = [c for c in range(16) if c != bg and count[c] > 0]
    if not others:
        return (" ", None, bg)
    fg = max(others, key=lambda c: (count[c], -c))
    dots = 0
    for column in range(2):
        for row in range(4):
            if any(rows[y + 5 * row + dy][x + 4 * column + dx] == fg for dy in range(5) for dx in range(4)):
                dots |= DOT_BIT[column][row]
    return (chr(0x2800 + dots), fg, bg)


def response_table(path):
    """(f in kHz, Se in dB) of each row of the results file's table."""
    with open(path, "rb") as f:
        lines = f.read().decode("cp866").split("\r\n")
    start = next(i for i, line in enumerate(lines) if "f, кГц          Se, дБ" in line) + 1
    table = []
    for line in lines[start:]:
        parts = line.split()
        if len(parts) != 2:
            if table:
                break
            continue
        table.append((float(parts[0]), float(parts[1])))
    return table


def whole_numbers(value, width):
    """The ways a value read back to 3 decimals may be written rounded to a
    whole number, right-aligned in width (both, near a half)."""
    out = set()
    for v in (value - 0.0011, value, value + 0.0011):
        r = int(v + 0.5) if v >= 0 else -int(-v + 0.5)
        out.add(str(r).rjust(width))
    return out


def axis_labels(table):
    """The numbers the plot writes, from the results file's table: the
    frequency of each of the ten vertical grid lines (kHz) under the plot
    area, the selectivity of each of the eight horizontal ones (dB) at its
    left; with the pixel where each is drawn."""
    f0, f1 = table[0][0], table[-1][0]
    s_max, s_min = max(se for _, se in table), min(se for _, se in table)
    labels = []
    for k in range(10):
        x = PLOT_X1 + (PLOT_X2 - PLOT_X1) * k // 10
        labels.append((whole_numbers(f0 + k * (f1 - f0) / 10, 0), x - 10, PLOT_Y2 + 5))
    for k in range(8):
        y = PLOT_Y1 + (PLOT_Y2 - PLOT_Y1) * k // 8
        labels.append((whole_numbers(s_max - k * (s_max - s_min) / 8, 2), PLOT_X1 - 17, y - 2))
    return labels


def cell_of(x, y):
    """The cell (column, row) a text drawn at pixel (x, y) is written from."""
    return (x + 4) // 8 + 1, (y + 4) // 20 + 1


class PixelTerminal:
    """The program on a pseudo-terminal of 80x25 cells and 800x500 pixels that
    answers the program's question like a terminal with pixel graphics would
    (answer: the bytes sent back once the device attributes are asked) and
    keeps everything the program writes."""

    def __init__(self, binary, answer):
        self.workdir = tempfile.mkdtemp(prefix="tavik-e2e-")
        self.answer = answer
        self.output = b""
        self.lock = threading.Lock()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TAVIK_GRAPHICS")}
        env["TERM"] = "xterm-256color"
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 800, 500))
                os.chdir(self.workdir)
                os.execve(binary, [binary], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.status = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        answered = False
        while True:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data
                if not answered and b"\x1b[c" in self.output:
                    answered = True
                    os.write(self.fd, self.answer)

    def since(self, mark):
        with self.lock:
            return self.output[mark:]

    def mark(self):
        with self.lock:
            return len(self.output)

    def quiet(self, seconds=0.3, timeout=10.0):
        """Waits until the program has written nothing for a while."""
        deadline = time.monotonic() + timeout
        last, since = self.mark(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.mark()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
        raise AssertionError("the program kept writing")

    def wait_for(self, pattern, mark=0, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = re.search(pattern, self.since(mark), re.S)
            if found:
                return found
            time.sleep(0.05)
        raise AssertionError("waited for %r; the program wrote %r..." % (pattern, self.since(mark)[-300:]))

    def keys(self, *keys):
        for key in keys:
            os.write(self.fd, key)
            time.sleep(0.05)
        self.quiet()

    def exit_code(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.status is None and time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
            time.sleep(0.05)
        return self.status

    def close(self):
        if self.exit_code(timeout=0.1) is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.workdir, ignore_errors=True)


SPACE, ESC, ENTER, DOWN = b" ", b"\x1b", b"\r", b"\x1bOB"


def pty_to_plot(t):
    """Start-up, the filter entry with every default, the report left with Esc."""
    t.quiet(timeout=15)
    for keys in ((SPACE,), (ESC,), (ENTER, ENTER, ENTER), (SPACE,), (DOWN,) * 4 + (ENTER,),
                 (ENTER,) * 7, (SPACE,), (ENTER,) * 8, (SPACE,)):
        t.keys(*keys)
    mark = t.mark()
    os.write(t.fd, ESC)
    return mark


def pty_leave(test, t):
    """Space ends the picture; the main menu comes back and Exit ends the program."""
    mark = t.mark()
    t.keys(SPACE)
    t.wait_for("ГЛАВНОЕ МЕНЮ".encode(), mark)
    t.keys(*((DOWN,) * 8 + (ENTER,)))
    test.assertEqual(t.exit_code(), 0)


def sixel_decoder():
    try:
        library = ctypes.CDLL("libsixel.so.1")
    except OSError:
        return None
    decode = library.sixel_decode_raw
    decode.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)),
                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                       ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)), ctypes.POINTER(ctypes.c_int),
                       ctypes.c_void_p]
    decode.restype = ctypes.c_int
    return decode


class PlotTests(unittest.TestCase):
    def path(self, s, name):
        return os.path.join(s.workdir, name)

    def check_pictures_agree(self, s):
        self.assertTrue(os.path.exists(self.path(s, "Noname.pcx")))
        self.assertTrue(os.path.exists(self.path(s, "Noname.png")))
        if Image is None:
            return None
        pcx = picture_colours(self.path(s, "Noname.pcx"))
        self.assertEqual(pcx, picture_colours(self.path(s, "Noname.png")))
        # The white surround and the blue plot area.
        self.assertEqual(pcx[0][0], 15)
        self.assertEqual(pcx[240][400], 1)
        return pcx

    def test_braille_rendering_in_the_terminal(self):
        # No display, and tmux has neither kitty graphics nor sixel.
        env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", "TAVIK_GRAPHICS": ""}
        with h.TmuxSession(BINARY, env=env) as s:
            s.to_main_menu()
            to_plot(s)
            screen = s.wait_for(CAPTION, colours=True)
            s.settle()
            screen = s.capture(colours=True)
            self.assertTrue(screen.row(25).startswith(CAPTION), screen.row(25))
            # The title and every number of both axes as text, where the plot
            # draws them.
            column, row = cell_of(PLOT_X1 + ((PLOT_X2 - PLOT_X1) - 8 * len(TITLE)) // 2, PLOT_Y1 - 12)
            self.assertEqual(screen.cell(column, row).look(), (GREEN, WHITE))
            labels = axis_labels(response_table(self.path(s, "Noname.res")))
            self.assertEqual(len(labels), 18)
            for texts, x, y in labels:
                column, row = cell_of(x, y)
                width = len(next(iter(texts)))
                self.assertIn(screen.text(column, row, width), texts, (x, y, screen.dump()))
                self.assertEqual(screen.cell(column + width - 1, row).fg, RED)
            # The words: the title and the prompt centred, the axes' names.
            words = [(TITLE, PLOT_X1 + ((PLOT_X2 - PLOT_X1) - 8 * len(TITLE)) // 2, PLOT_Y1 - 12),
                     (PROMPT, PLOT_X1 + ((PLOT_X2 - PLOT_X1) - 8 * len(PROMPT)) // 2, PLOT_Y2 + 17),
                     ("Se, дБ", PLOT_X1 + 3, PLOT_Y1 - 12), ("f, кГц", PLOT_X2 - 15, PLOT_Y2 + 5)]
            for text, x, y in words:
                column, row = cell_of(x, y)
                self.assertEqual(screen.text(column, row, len(text)), text, screen.dump())
            written = set()
            for text, x, y in words + [(next(iter(t)), x, y) for t, x, y in labels]:
                column, row = cell_of(x, y)
                written.update((column + k, row) for k in range(len(text)))
            pcx = self.check_pictures_agree(s)
            if pcx is not None:
                # Every other cell without a letter's colour is the picture's
                # in dots.
                wrong, compared = [], 0
                for row in range(1, 25):
                    for column in range(1, 81):
                        x, y = (column - 1) * 8, (row - 1) * 20
                        if (column, row) in written or any(
                                pcx[y + dy][x + dx] in TEXT_COLOURS for dy in range(20) for dx in range(8)):
                            continue
                        compared += 1
                        want = braille_look(pcx, x, y)
                        cell = screen.cell(column, row)
                        got = (cell.ch, *cell.look()) if cell else None
                        if got != want:
                            wrong.append((column, row, got, want))
                self.assertGreater(compared, 1500)
                self.assertEqual(wrong[:5], [], "%d cells differ" % len(wrong))
            # Other keys leave the plot; Space ends it.
            s.keys("a", "Enter", "Down")
            time.sleep(0.3)
            self.assertTrue(s.capture().row(25).startswith(CAPTION))
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

    def test_a_fifo_or_a_link_in_place_of_a_picture(self):
        # A FIFO named like the PCX picture would hang the program in open();
        # it is told and left alone.  A link named like the PNG picture is
        # replaced by the picture, and the file it led to is not touched.
        env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", "TAVIK_GRAPHICS": ""}
        with h.TmuxSession(BINARY, env=env) as s:
            os.mkfifo(self.path(s, "Noname.pcx"))
            with open(self.path(s, "precious"), "w") as f:
                f.write("keep me")
            os.symlink("precious", self.path(s, "Noname.png"))
            s.to_main_menu()
            to_plot(s)
            s.wait_for("Рисунок: Noname.png.", timeout=15)
            s.keys("Space")
            s.wait_for("Не удалось создать файл:", "Noname.pcx", "это именованный канал, а не файл",
                       "Рисунок в этот файл не записан")
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            with open(self.path(s, "precious")) as f:
                self.assertEqual(f.read(), "keep me")
            self.assertFalse(os.path.islink(self.path(s, "Noname.png")))
            with open(self.path(s, "Noname.png"), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            self.assertTrue(stat.S_ISFIFO(os.lstat(self.path(s, "Noname.pcx")).st_mode))
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

    def test_forced_window_without_a_display_falls_back_to_the_terminal(self):
        env = without_leak_check({"DISPLAY": "", "WAYLAND_DISPLAY": "", "TAVIK_GRAPHICS": "sdl"})
        with h.TmuxSession(BINARY, env=env) as s:
            s.to_main_menu()
            to_plot(s)
            s.wait_for(CAPTION)
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

    @unittest.skipUnless(shutil.which("Xvfb") and ImageGrab is not None, "Xvfb or Pillow not installed")
    def test_window_under_xvfb_shows_the_picture(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24",
                                 "-nolisten", "tcp"], pass_fds=(write,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        try:
            with os.fdopen(read) as f:
                number = f.readline().strip()
            if not number:
                self.skipTest("Xvfb did not start")
            display = ":" + number
            env = without_leak_check({"DISPLAY": display, "WAYLAND_DISPLAY": "", "TAVIK_GRAPHICS": ""})
            with h.TmuxSession(BINARY, env=env) as s:
                s.to_main_menu()
                to_plot(s)
                screen = s.wait_for(WINDOW_NOTE, "Noname.pcx", timeout=20)
                # One line in the middle, the caption at the foot; the pager
                # that was on the screen is gone.
                self.assertEqual(screen.row(12).strip(), WINDOW_NOTE, screen.dump())
                self.assertTrue(screen.row(25).startswith(CAPTION), screen.dump())
                self.assertEqual([r for r in range(1, 25) if r != 12 and screen.row(r).strip()], [], screen.dump())
                pcx = self.check_pictures_agree(s)
                # The window fills the 640x480 screen; wait for its first frame.
                deadline = time.monotonic() + 10
                while True:
                    grabbed = ImageGrab.grab(xdisplay=display).convert("RGB")
                    pixels = grabbed.load()
                    wrong = sum(1 for y in range(0, 480, 3) for x in range(0, 640, 3)
                                if pixels[x, y] != PALETTE[pcx[y][x]])
                    if wrong == 0 or time.monotonic() > deadline:
                        break
                    time.sleep(0.2)
                self.assertEqual(grabbed.size, (640, 480))
                self.assertEqual(wrong, 0)
                full = sum(1 for y in range(480) for x in range(640) if pixels[x, y] != PALETTE[pcx[y][x]])
                self.assertEqual(full, 0)
                # Space in the terminal closes the window.
                s.keys("Space")
                s.wait_for_menu(highlighted=1)
                s.choose_menu_item(9)
                self.assertEqual(s.exit_code(), 0)
        finally:
            xvfb.terminate()
            xvfb.wait(timeout=10)


    @unittest.skipUnless(sixel_decoder() and Image is not None, "libsixel or Pillow not installed")
    def test_sixel_terminal_gets_the_picture(self):
        t = PixelTerminal(BINARY, b"\x1b[?63;1;2;4;6;9;15;22c")
        try:
            mark = pty_to_plot(t)
            # Cleared, from the top-left cell, the sixel picture; then the caption.
            found = t.wait_for(b"\x1b\\[H\x1b\\[2J(\x1bP.*?\x1b\\\\)", mark)
            t.wait_for("Рисунок: Noname.pcx, Noname.png.".encode(), mark)
            data = found.group(1)
            pixels, palette = ctypes.POINTER(ctypes.c_ubyte)(), ctypes.POINTER(ctypes.c_ubyte)()
            width, height, colours = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            status = sixel_decoder()(data, len(data), ctypes.byref(pixels), ctypes.byref(width),
                                     ctypes.byref(height), ctypes.byref(palette), ctypes.byref(colours), None)
            self.assertEqual(status, 0)
            # 24 rows of 20 pixels: the picture at its own size, the last row free.
            self.assertEqual((width.value, height.value), (640, 480))
            pcx = picture_colours(os.path.join(t.workdir, "Noname.pcx"))
            wrong = 0
            for y in range(480):
                for x in range(640):
                    i = pixels[y * 640 + x]
                    got = (palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])
                    want = PALETTE[pcx[y][x]]
                    wrong += any(abs(a - b) > 3 for a, b in zip(got, want))
            self.assertEqual(wrong, 0)
            pty_leave(self, t)
        finally:
            t.close()

    @unittest.skipUnless(Image is not None, "Pillow not installed")
    def test_kitty_terminal_gets_the_picture(self):
        t = PixelTerminal(BINARY, b"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c")
        try:
            mark = pty_to_plot(t)
            t.wait_for(b"m=0;[^\x1b]*\x1b\\\\", mark)
            t.wait_for("Рисунок: Noname.pcx, Noname.png.".encode(), mark)
            chunks = re.findall(rb"\x1b_G([^;]*);([^\x1b]*)\x1b\\", t.since(mark))
            transmission = [c for c in chunks if c[0].startswith(b"a=T") or c[0] in (b"m=1", b"m=0")]
            # The PNG picture file as it is, the fewest bytes.
            self.assertTrue(transmission[0][0].startswith(b"a=T,f=100,"), transmission[0][0])
            self.assertIn(b"c=64,r=24", transmission[0][0])
            sent = base64.b64decode(b"".join(c[1] for c in transmission))
            with open(os.path.join(t.workdir, "Noname.png"), "rb") as f:
                self.assertEqual(sent, f.read())
            rgb = Image.open(io.BytesIO(sent)).convert("RGB").tobytes()
            pcx = picture_colours(os.path.join(t.workdir, "Noname.pcx"))
            expected = bytes(v for row in pcx for i in row for v in PALETTE[i])
            self.assertEqual(rgb, expected)
            mark = t.mark()
            pty_leave(self, t)
            # The picture was removed before the text screen came back.
            self.assertIn(b"\x1b_Ga=d,d=I,i=6400,q=2\x1b\\", t.since(mark))
        finally:
            t.close()


if __name__ == "__main__":
    h.main(globals())
