#!/usr/bin/python3
"""TAVIK benchmarks: how much the program writes to the terminal, how fast it
answers, how much memory and time it takes -- beside the `dialog` program doing
the same where it can.

    /usr/bin/python3 bench/run_benchmarks.py <build folder> [runs]

The build folder holds `tavik` and `bench/tavik_session_bench`.  Every program
runs in a pseudo-terminal of 80x25 (TERM=xterm-256color, a UTF-8 locale) in a
fresh folder with the data files; `runs` (default 5) runs of each, times are
the medians.  A goal that is not met is marked so; nothing is asserted, the
exit status is 0 whenever the measurements could be made.

Bytes of one key are everything the program writes until it is quiet again.
The floor is the least bytes any encoder could send for the cells that
changed: their glyphs' UTF-8 (a run of one glyph repeated or erased where
that is shorter), one SGR per run of one look, the cursor moves, and the best
scroll of rows that moved (terminal_bench.minimum_bytes).  CPU is the
program's own CPU time for the key (/proc/<pid>/schedstat), beside the wall
time from the key to the last byte.

Python standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import terminal_bench as tb  # noqa: E402
import tmux_harness as h  # noqa: E402  (screen texts and menu layout only)

DATA_FILES = [os.path.join(SOURCE, "data", name) for name in ("tavik.hlp", "tavik_b.dat", "tavik_p.dat")]
LOCALE = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
# No graphical display: the plot stays in the terminal, no window opens.
NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "TAVIK_GRAPHICS": None}

# Arrow keys are sent as the terminal would in the cursor-key mode the
# program chose (terminal_bench.Run.cursor_key); the others are plain bytes.
DOWN, UP = "B", "A"
PGDN, ESC, ENTER, SPACE = b"\x1b[6~", b"\x1b", b"\r", b" "

# Libraries that belong to the graphics side of the program (the plot's
# presenters and picture writers) and should not be in a text-mode process.
GRAPHICS_LIBRARIES = re.compile(r"lib(png|sdl|sixel|x11|xcb|xext|wayland|gl|egl|drm|gbm|jpeg|cairo|gdk|freetype)",
                                re.IGNORECASE)

MEMORY_GOAL_KB = 16 * 1024
RATIO_GOAL = 1.5
ESC_GOAL_MS = 30.0

FILTER_PAGER_TITLE = "РАСЧЕТ ФИЛЬТРА (Esc построение графика)"
VIEW_TITLE = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"
PLOT_CAPTION = "Noname.pcx"


# --- measuring -------------------------------------------------------------

class Move:
    """One key and what it cost: bytes written, the write calls they took,
    cells changed, the floor for them, the times (ms after the key) of the
    first and last byte, and the program's CPU time for it (ms)."""

    def __init__(self, data, writes, cells, least, first_ms, last_ms, cpu_ms=float("nan")):
        self.bytes, self.writes, self.cells, self.least = len(data), writes, cells, least
        self.first_ms, self.last_ms, self.cpu_ms = first_ms, last_ms, cpu_ms

    @property
    def ratio(self):
        return self.bytes / self.least if self.least else float("nan")


def press(r, key, times=1):
    r.send((r.cursor_key(key) if isinstance(key, str) else key) * times)


def wait(r, until, timeout=10.0):
    return r.read_until_quiet(until, timeout=timeout)


def measure(r, key, until=None):
    """Sends key, reads until the screen satisfies `until` and is quiet."""
    before = r.screen.snapshot()
    writes = write_calls(r.pid)
    cpu = cpu_ns(r.pid)
    sent = time.monotonic()
    press(r, key)
    data, last, first = r.read_until_quiet(until)
    cpu = (cpu_ns(r.pid) - cpu) / 1e6
    writes = write_calls(r.pid) - writes
    cells, least = tb.minimum_bytes(before, r.screen.snapshot())
    ms = lambda t: (t - sent) * 1000 if t is not None else float("nan")  # noqa: E731
    return Move(data, writes, cells, least, ms(first), ms(last), cpu)


def cpu_ns(pid):
    """CPU time the process has run so far, ns (the scheduler's own count)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def write_calls(pid):
    """The write system calls the process has made so far."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("syscw:"):
                return int(line.split()[1])
    return 0


def status(pid):
    """VmHWM and VmRSS of a process, kB."""
    out = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "VmRSS"):
                out[name] = int(value.split()[0])
    return out


def mapped_libraries(pid):
    libs = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and ".so" in parts[5]:
                libs.add(os.path.basename(parts[5]))
    return libs


def graphics(libs):
    return sorted(lib for lib in libs if GRAPHICS_LIBRARIES.search(lib))


def exec_time_ms(argv, runs=21):
    """Median time to start, load and end a program that prints its version:
    what the loader and the libraries' start-up cost before main() draws."""
    times = []
    for _ in range(runs):
        start = time.monotonic()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.monotonic() - start) * 1000)
    return sorted(times)[runs // 2]


def needed_libraries(binary):
    """The DT_NEEDED entries of the binary (what the loader maps at start)."""
    try:
        out = subprocess.run(["readelf", "-d", binary], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout
    except OSError:
        return None
    return re.findall(r"\(NEEDED\).*\[(.*)\]", out)


def menu_shown():
    """The main menu on the screen, with no pager or About box over it."""
    def ready(text):
        if "ГЛАВНОЕ МЕНЮ" not in text or h.MAIN_MENU_ITEMS[-1].strip() not in text:
            return False
        return VIEW_TITLE not in text and h.ABOUT_LINES[0] not in text
    return ready


def row25_has(text):
    return lambda screen: text in screen.split("\n")[-1]


# --- tavik -----------------------------------------------------------------

def tavik_run(binary, answer_sixel=False, display=None, keep_report=None, extra_env=None):
    """One pass through the program.  With answer_sixel the terminal says it
    shows sixel pictures, so that the plot goes out as one; with display (an
    X display) the plot opens its window there; keep_report, a path, receives
    the filter's screen report (work.tmp) while it is shown."""
    out = {}
    state = {"r": None}

    def on_output(chunk):
        # The plot's one terminal query ends with the primary device attributes.
        if answer_sixel and b"\x1b[c" in chunk:
            os.write(state["r"].fd, b"\x1b[?62;4;22c")

    env = dict(LOCALE, **NO_DISPLAY)
    if display:
        env["DISPLAY"] = display
    env.update(extra_env or {})
    r = tb.Run(binary, env=env, files=DATA_FILES, on_output=on_output)
    state["r"] = r
    try:
        _, last, _ = wait(r, tb.contains(h.ABOUT_TITLE, *h.ABOUT_LINES, "ПРОБЕЛ"))
        out["first_frame_ms"] = (last - r.start) * 1000
        out["start_libs"] = mapped_libraries(r.pid)

        r.send(SPACE)
        wait(r, tb.contains(h.HELP_LEGEND))
        out["help_down"] = measure(r, DOWN)

        out["esc_help"] = measure(r, ESC, tb.contains(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ"))
        out["digit"] = measure(r, b"7", lambda s: h.HELP_LEGEND not in s)
        for _ in range(3):
            r.send(ENTER)
        wait(r, row25_has("ПРОБЕЛ"))
        r.send(SPACE)
        wait(r, menu_shown())

        out["menu_down"] = measure(r, DOWN)
        press(r, UP)
        wait(r, None)
        press(r, DOWN, 7)
        wait(r, None)
        out["box_open"] = measure(r, ENTER, tb.contains(*h.ABOUT_LINES, "ПРОБЕЛ"))
        out["box_close"] = measure(r, SPACE, menu_shown())
        out["menu_libs"] = mapped_libraries(r.pid)

        # The filter with every default: damping form, filter form, report.
        press(r, DOWN, 4)
        wait(r, None)
        r.send(ENTER)
        wait(r, tb.contains("Рабочая частота [кГц]"))
        r.send(ENTER * 7)
        wait(r, tb.contains("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ"))
        r.send(SPACE)
        wait(r, tb.contains("Шаг изменения частоты F_ш [кГц]"))
        r.send(ENTER * 8)
        wait(r, tb.contains("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ", "    100.000"))
        r.send(SPACE)
        wait(r, tb.contains(FILTER_PAGER_TITLE))
        if keep_report:
            shutil.copy(os.path.join(r.workdir, "work.tmp"), keep_report)
        out["pager_pgdn"] = measure(r, PGDN)
        out["text_memory"] = status(r.pid)

        # The plot, until Space.
        out["plot"] = measure(r, ESC, tb.contains(PLOT_CAPTION))
        out["plot_memory"] = status(r.pid)
        out["plot_libs"] = mapped_libraries(r.pid)
        r.send(SPACE)
        wait(r, menu_shown())

        # " Просмотр " of the results file (header and the filter's report), then Esc.
        press(r, DOWN, 5)
        wait(r, None)
        r.send(ENTER)
        wait(r, tb.contains(VIEW_TITLE))
        out["view_pgdn"] = measure(r, PGDN)
        out["esc_view"] = measure(r, ESC, menu_shown())
        return out
    finally:
        r.close()


def tavik_digit(binary, term):
    """One digit in the registration form under another terminal type."""
    r = tb.Run(binary, env=dict(LOCALE, TERM=term, **NO_DISPLAY), files=DATA_FILES)
    try:
        wait(r, tb.contains(h.ABOUT_TITLE, *h.ABOUT_LINES, "ПРОБЕЛ"))
        r.send(SPACE)
        wait(r, tb.contains(h.HELP_LEGEND))
        r.send(ESC)
        wait(r, tb.contains(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ"))
        return measure(r, b"7")
    finally:
        r.close()


class virtual_display:
    """An Xvfb server for the plot's window, when Xvfb is installed; the
    display name, or None."""

    def __enter__(self):
        self.server = None
        if not shutil.which("Xvfb"):
            return None
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24",
                                        "-nolisten", "tcp"], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        return ":" + number if number else None

    def __exit__(self, *exc):
        if self.server:
            self.server.terminate()
            self.server.wait(timeout=10)
        return False


# --- dialog ----------------------------------------------------------------

def dialog_first_frame_and_move(dialog, args, ready, key, workdir_files=(), until=None):
    """dialog started with args: start to first complete frame, then one key."""
    r = tb.Run(dialog, argv=[dialog] + args, env=dict(LOCALE, HOME=None, DIALOGRC=None),
               files=workdir_files)
    try:
        _, last, _ = wait(r, ready)
        first_frame = (last - r.start) * 1000
        return first_frame, measure(r, key, until)
    finally:
        r.close()


def dialog_runs(dialog, report_utf8, help_utf8):
    out = {}
    items = []
    for number, item in enumerate(h.MAIN_MENU_ITEMS, 1):
        items += [str(number), item]
    menu = ["--no-tags", "--title", "ГЛАВНОЕ МЕНЮ", "--menu", "", 16, 34, 9] + items
    menu = [str(a) for a in menu]
    out["first_frame_ms"], out["menu_down"] = dialog_first_frame_and_move(
        dialog, menu, tb.contains(h.MAIN_MENU_ITEMS[-1].strip()), DOWN)
    _, out["digit"] = dialog_first_frame_and_move(
        dialog, ["--inputbox", "ВАШЕ ИМЯ", "8", "40"], tb.contains("ВАШЕ ИМЯ"), b"7")
    name = os.path.basename(report_utf8)
    _, out["pager_pgdn"] = dialog_first_frame_and_move(
        dialog, ["--textbox", name, "24", "79"], tb.contains("РАСЧЕТ ФИЛЬТРА", "EXIT"), PGDN,
        workdir_files=[report_utf8])
    name = os.path.basename(help_utf8)
    _, out["help_down"] = dialog_first_frame_and_move(
        dialog, ["--textbox", name, "25", "80"], tb.contains("EXIT"), DOWN, workdir_files=[help_utf8])
    return out


def cp866_file_as_utf8(source, target, strip_marks=False):
    with open(source, "rb") as f:
        text = f.read().decode("cp866").replace("\r\n", "\n")
    if strip_marks:  # the help file's colour marks: "~", two digits, one character ... "~"
        text = re.sub(r"~\d\d.([^~\n]*)~?", r"\1", text)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


# --- the session bench -----------------------------------------------------

def session_bench(build, runs):
    program = os.path.join(build, "bench", "tavik_session_bench")
    if not os.access(program, os.X_OK):
        return None, "not built"
    result = subprocess.run([program, os.path.join(SOURCE, "data"), str(max(runs, 5) * 2), "20"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        return None, "failed: " + result.stderr.strip().splitlines()[0] if result.stderr.strip() else "failed"
    values = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition(" ")
        values[name] = float(value)
    return values, ""


# --- the table -------------------------------------------------------------

def median(values):
    values = sorted(v for v in values if v == v)
    return values[len(values) // 2] if values else float("nan")


def median_move(moves):
    """The move of the median byte count (bytes vary little, if at all)."""
    return sorted(moves, key=lambda m: m.bytes)[len(moves) // 2]


def verdict(ok):
    return "met" if ok else "NOT MET"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    binary = os.path.join(build, "tavik")
    if not os.access(binary, os.X_OK):
        sys.exit("no program at %s; build first (scripts/build)" % binary)
    dialog = shutil.which("dialog")
    scratch = tempfile.mkdtemp(prefix="tavik-bench-files-")
    try:
        report = os.path.join(scratch, "report.tmp")
        tavik = [tavik_run(binary, keep_report=report if k == 0 else None) for k in range(runs)]
        sixel = tavik_run(binary, answer_sixel=True)
        digit_16 = tavik_digit(binary, "xterm")
        window = window_plain = None
        with virtual_display() as display:
            if display:
                window = tavik_run(binary, display=display)
                # The same without a GL-backed window surface (SDL's hint as
                # an environment variable), to show what that costs.
                window_plain = tavik_run(binary, display=display,
                                         extra_env={"SDL_FRAMEBUFFER_ACCELERATION": "0"})
        dialog_results = []
        if dialog:
            report_utf8 = os.path.join(scratch, "report.txt")
            help_utf8 = os.path.join(scratch, "help.txt")
            cp866_file_as_utf8(report, report_utf8)
            cp866_file_as_utf8(DATA_FILES[0], help_utf8, strip_marks=True)
            dialog_results = [dialog_runs(dialog, report_utf8, help_utf8) for _ in range(runs)]
        session, session_note = session_bench(build, runs)
        exec_ms = {"tavik": exec_time_ms([binary, "--version"])}
        if dialog:
            exec_ms["dialog"] = exec_time_ms([dialog, "--version"])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print_table(binary, runs, tavik, sixel, (window, window_plain), dialog, dialog_results, session,
                session_note, exec_ms, digit_16)


def print_table(binary, runs, tavik, sixel, windows, dialog, dialog_results, session, session_note, exec_ms,
                digit_16):
    window, window_plain = windows
    goals = []
    print("TAVIK benchmark: %s" % binary)
    print("pseudo-terminal 80x25, TERM=xterm-256color, C.UTF-8; %d runs each, medians" % runs)
    if dialog:
        version = subprocess.run([dialog, "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True).stdout.strip()
        print("compared with %s (%s)" % (dialog, version))
    else:
        print("dialog is not installed: apt-get install dialog (its columns read n/a)")
    print()

    w = "%-42s %6s %7s %6s %3s %6s  %7s %7s %6s %3s %6s  %5s"
    print(w % ("bytes written for one key", "tavik", "floor", "ratio", "wr", "cpu ms", "dialog", "floor", "ratio",
               "wr", "cpu ms", "t/d"))
    rows = (
        ("Down in the main menu", "menu_down", "Down in a 9-item --menu"),
        ("one digit typed in a field (registration)", "digit", "digit in --inputbox"),
        ("PgDn in the pager (default filter report)", "pager_pgdn", "PgDn in --textbox, same text"),
        ("Down in the help viewer", "help_down", "Down in --textbox, help text"),
        ("message box opens (About, menu entry 8)", "box_open", None),
        ("message box closes (Space)", "box_close", None),
    )
    for label, key, _ in rows:
        m = median_move([t[key] for t in tavik])
        d = median_move([x[key] for x in dialog_results]) if dialog_results and key in dialog_results[0] else None
        cpu = lambda moves: "%.3f" % median(x.cpu_ms for x in moves)  # noqa: E731
        cells = (m.bytes, m.least, "%.2f" % m.ratio, m.writes, cpu([t[key] for t in tavik]))
        if d:
            cells += (d.bytes, d.least, "%.2f" % d.ratio, d.writes, cpu([x[key] for x in dialog_results]),
                      "%.2f" % (m.bytes / d.bytes if d.bytes else 0))
        else:
            cells += ("n/a", "", "", "", "", "")
        print(w % ((label,) + cells))
        goals.append(("%s: bytes within %.1f x the floor" % (label, RATIO_GOAL), m.ratio <= RATIO_GOAL,
                      "%.2f" % m.ratio))
        if d:
            goals.append(("%s: no more bytes than dialog" % label, m.bytes <= d.bytes,
                          "%d vs %d" % (m.bytes, d.bytes)))
    print("  (changed cells: %s)" % ", ".join(
        "%s %d" % (key.replace("_", " "), median_move([t[key] for t in tavik]).cells) for _, key, _ in rows))
    print("  the digit with TERM=xterm (16 colours, no 256-colour palette codes): %d bytes" % digit_16.bytes)
    print("  wr: write calls the program made for the key; cpu: its CPU time for the key, median.")
    print("  dialog has no box that opens over a running screen (each of its boxes is a program run),")
    print("  so the box rows have no dialog column")
    print()

    first = median(t["first_frame_ms"] for t in tavik)
    esc_last = median(t["esc_view"].last_ms for t in tavik)
    esc_first = median(t["esc_view"].first_ms for t in tavik)
    esc_help = median(t["esc_help"].first_ms for t in tavik)
    pgdn = median(t["view_pgdn"].last_ms for t in tavik)
    w2 = "%-42s %10s %10s %6s"
    print(w2 % ("time", "tavik ms", "dialog ms", "t/d"))
    if dialog_results:
        d_first = median(x["first_frame_ms"] for x in dialog_results)
        print(w2 % ("start to first complete frame", "%.1f" % first, "%.1f" % d_first, "%.2f" % (first / d_first)))
        goals.append(("start to first frame no slower than dialog", first <= d_first,
                      "%.1f vs %.1f ms" % (first, d_first)))
    else:
        print(w2 % ("start to first complete frame", "%.1f" % first, "n/a", ""))
    load = "  of which loading the program and its libraries (--version run): tavik %.1f ms" % exec_ms["tavik"]
    if "dialog" in exec_ms:
        load += ", dialog %.1f ms" % exec_ms["dialog"]
    print(load)
    print(w2 % ("Esc in the pager to the repainted menu", "%.1f" % esc_last, "n/a", ""))
    print("  of which: Esc to first byte %.1f ms (Esc is told from a key sequence by waiting);"
          % esc_first)
    print("  PgDn in the same pager, key to last byte %.1f ms; Esc in the help viewer to first byte %.1f ms"
          % (pgdn, esc_help))
    goals.append(("Esc to repaint under %.0f ms" % ESC_GOAL_MS, esc_last < ESC_GOAL_MS, "%.1f ms" % esc_last))
    print()

    print("cpu, memory, pictures")
    if session:
        print("  scripted session, every calculation once with defaults (headless): %.1f ms CPU, %.1f ms wall"
              % (session["session_cpu_ms"], session["session_wall_ms"]))
        print("    (%d keys, %d screens; median of %d sessions)" % (session["session_keys"],
                                                                    session["session_screens"],
                                                                    session["sessions"]))
    else:
        print("  scripted session: n/a (%s)" % session_note)
    text_kb = max(t["text_memory"]["VmHWM"] for t in tavik)
    plot_kb = max(t["plot_memory"]["VmHWM"] for t in tavik)
    print("  peak memory (VmHWM) in text mode, up to the filter report in the pager: %.1f MB" % (text_kb / 1024))
    print("  peak memory during the plot, text rendering in the terminal:            %.1f MB" % (plot_kb / 1024))
    print("  peak memory during the plot, sixel picture (terminal answers sixel):   %.1f MB"
          % (sixel["plot_memory"]["VmHWM"] / 1024))
    if window:
        print("  peak memory during the plot, window on a virtual X display (Xvfb):     %.1f MB"
              % (window["plot_memory"]["VmHWM"] / 1024))
        print("    ... the same with SDL_FRAMEBUFFER_ACCELERATION=0 (no GL surface):   %.1f MB"
              % (window_plain["plot_memory"]["VmHWM"] / 1024))
    else:
        print("  peak memory during the plot in a window: n/a (Xvfb not installed)")
    goals.append(("peak memory in text mode under 16 MB", text_kb < MEMORY_GOAL_KB, "%.1f MB" % (text_kb / 1024)))
    if session:
        print("  PCX picture of the default plot: %.2f ms (%d bytes); PNG: %.2f ms (%d bytes); median of %d"
              % (session["pcx_ms"], session["pcx_bytes"], session["png_ms"], session["png_bytes"],
                 session["picture_repeats"]))
    else:
        print("  PCX / PNG writing: n/a (%s)" % session_note)
    print()

    start = graphics(tavik[0]["start_libs"])
    menu = graphics(tavik[0]["menu_libs"])
    print("graphics libraries mapped at the first frame: %s" % (", ".join(start) or "none"))
    print("graphics libraries mapped at the main menu:   %s" % (", ".join(menu) or "none"))
    print("graphics libraries mapped during the plot:    %s" % (", ".join(graphics(tavik[0]["plot_libs"])) or "none"))
    print("  ... with the sixel picture:                %s" % (", ".join(graphics(sixel["plot_libs"])) or "none"))
    if window:
        print("  ... with the window:                       %s" % (", ".join(graphics(window["plot_libs"])) or "none"))
    needed = needed_libraries(binary)
    if needed is not None:
        linked = [lib for lib in needed if GRAPHICS_LIBRARIES.search(lib)]
        print("graphics libraries linked into the binary:   %s" % (", ".join(linked) or "none"))
        print("all libraries linked (NEEDED): %s; mapped at start: %d" % (", ".join(needed),
                                                                          len(tavik[0]["start_libs"])))
    goals.append(("start-up loads no graphics library", not start, ", ".join(start) or "none"))
    print()

    print("goals")
    for what, ok, figure in goals:
        print("  %-8s %s (%s)" % (verdict(ok), what, figure))


if __name__ == "__main__":
    main()
