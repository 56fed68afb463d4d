"""The Windows program on the console gives the Linux program's files.

One session of keys -- the page test's (web/tests/session.json): start-up with
a Cyrillic name typed, mended with Backspace and pasted, each calculation with
its defaults and with typed values, the plot, the results viewed -- is run by
the native program in tmux and by tavik.exe under wine in tmux.  The text of
the screen after every step, the results file, the PCX picture of the plot
and the filter's netlist must be the same; the plot is shown as text on the
console.  Then the program of the zip for users, in a folder of its own, finds
its help and catalogues beside itself, and Ctrl+C while a report is on the
screen ends it, leaving no work.tmp.  (That the console's own screen comes
back is not seen here: wine's console on a terminal does not draw it again.)

Run: /usr/bin/python3 tests/windows/test_session.py <tavik> <tavik.exe> <source dir>
"""

import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

NATIVE = WINDOWS = SOURCE_DIR = None
FILES = ("Noname.res", "Noname.pcx", "Noname.cir")
PLOT_CAPTION = "Noname.pcx"  # the last row of the plot shown as text names its picture


def harness():
    sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
    import tmux_harness  # noqa: E402
    return tmux_harness


def steps():
    with open(os.path.join(SOURCE_DIR, "web", "tests", "session.json"), encoding="utf-8") as f:
        return json.load(f)["steps"]


def wine_launcher(folder, program):
    """A program the harness can start as it starts the native one: program
    (a tavik.exe) under wine, with wine's own messages off."""
    path = os.path.join(folder, "tavik-wine-%d" % len(os.listdir(folder)))
    with open(path, "w") as f:
        f.write("#!/bin/sh\nWINEDEBUG=-all exec wine '%s' \"$@\"\n" % program)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def rows(session):
    screen = session.capture()
    return [screen.row(r).rstrip() for r in range(1, 26)]


# Wine's console reads Home and End as xterm sends them, not as tmux does
# (ESC [ 1 ~, ESC [ 4 ~): the Windows program gets them so.
WINE_KEYS = {"Home": b"\x1b[H", "End": b"\x1b[F"}


def run_session(binary, out, settle, keys=None):
    """The steps in the program in tmux: the screen's text after each (the
    plot's only as whether it was shown), its files copied to out.  keys:
    the bytes sent in place of some tmux key names."""
    h = harness()
    screens = []
    with h.TmuxSession(binary) as s:
        for name in ("tavik_b.dat", "tavik_p.dat", "tavik.hlp"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
        s.wait_for_about(timeout=60)
        screens.append(rows(s))
        names = steps()
        for index, step in enumerate(names):
            if step == "plot":
                continue
            if step.startswith("type:") or step.startswith("paste:"):
                s.type(step.split(":", 1)[1])
            else:
                name, _, count = step.partition("*")
                for _ in range(int(count or 1)):
                    if keys and name in keys:
                        s.raw(keys[name])
                    else:
                        s.keys(name)
            s.settle(settle, timeout=20)
            if index + 1 < len(names) and names[index + 1] == "plot":
                # The plot: as pixels or braille natively, in blocks on the
                # console; its caption the same.
                screens.append(["plot", rows(s)[-1]])
            else:
                screens.append(rows(s))
        for name in FILES + ("work.tmp",):
            if os.path.exists(os.path.join(s.workdir, name)):
                shutil.copy(os.path.join(s.workdir, name), out)
    return screens


class SessionTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="tavik-windows-session-")
        cls.native = os.path.join(cls.out, "native")
        cls.windows = os.path.join(cls.out, "windows")
        os.makedirs(cls.native)
        os.makedirs(cls.windows)
        cls.launcher = wine_launcher(cls.out, WINDOWS)
        cls.native_screens = run_session(NATIVE, cls.native, 0.25)
        cls.windows_screens = run_session(cls.launcher, cls.windows, 0.6, WINE_KEYS)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_every_screen_of_the_session_reads_as_the_native_programs(self):
        names = ["(start)"] + [step for step in steps() if step != "plot"]
        self.assertEqual(len(self.windows_screens), len(self.native_screens))
        for index, (windows, native) in enumerate(zip(self.windows_screens, self.native_screens)):
            self.assertEqual(windows, native, "screen after step %d (%s)" % (index, names[index]))
        plots = [screen for screen in self.windows_screens if screen[0] == "plot"]
        self.assertEqual(len(plots), 2)
        for plot in plots:
            self.assertIn(PLOT_CAPTION, plot[1])

    def test_the_results_file_picture_and_netlist_are_the_native_programs(self):
        for name in FILES:
            with self.subTest(file=name):
                with open(os.path.join(self.native, name), "rb") as f:
                    native = f.read()
                with open(os.path.join(self.windows, name), "rb") as f:
                    self.assertEqual(f.read(), native)
        with open(os.path.join(self.windows, "Noname.res"), "rb") as f:
            results = f.read()
        self.assertGreater(len(results), 5000)
        self.assertIn("Иванов".encode("cp866"), results)  # typed, mended with Backspace
        self.assertIn("РТ-41".encode("cp866"), results)   # pasted
        # Each report's work.tmp went with its viewer.
        self.assertFalse(os.path.exists(os.path.join(self.windows, "work.tmp")))

    def test_ctrl_c_over_a_report_leaves_no_scratch_file(self):
        # The program of the zip for users, run in another folder: it finds
        # the help and the catalogues beside itself.
        unpacked = os.path.join(self.out, "unpacked")
        with zipfile.ZipFile(os.path.join(os.path.dirname(WINDOWS), "tavik-windows.zip")) as z:
            z.extractall(unpacked)
        self.assertEqual(sorted(os.listdir(os.path.join(unpacked, "tavik"))),
                         ["README.txt", "tavik.en.hlp", "tavik.exe", "tavik.hlp", "tavik_b.dat", "tavik_p.dat"])
        h = harness()
        with h.TmuxSession(wine_launcher(self.out, os.path.join(unpacked, "tavik", "tavik.exe"))) as s:
            s.wait_for_about(timeout=60)
            s.leave_about_to_menu()
            s.choose_menu_item(2)
            # Y-parameters: the kind, the frequency, the first transistor: the report.
            for key in ("Enter", "Enter", "Space", "Enter"):
                s.keys(key)
                s.settle(0.5, timeout=20)
            scratch = os.path.join(s.workdir, "work.tmp")
            deadline = time.monotonic() + 20
            while not os.path.exists(scratch) and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertTrue(os.path.exists(scratch), "no report shown:\n" + s.capture().dump())
            s.keys("C-c")
            self.assertEqual(s.exit_code(timeout=30) & 0xFF, 0x3A)  # STATUS_CONTROL_C_EXIT's low byte
            self.assertFalse(os.path.exists(scratch))
            self.assertTrue(os.path.exists(os.path.join(s.workdir, "Noname.res")))

    def test_without_a_console_it_says_so(self):
        result = subprocess.run(["wine", WINDOWS], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=dict(os.environ, WINEDEBUG="-all"), timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"tavik: TAVIK needs a console", result.stderr)


def main():
    global NATIVE, WINDOWS, SOURCE_DIR
    NATIVE, WINDOWS, SOURCE_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
