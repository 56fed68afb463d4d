"""End to end: the installed tavik (from the Debian package or `cmake
--install`), started in tmux from an empty folder, finds its help text and
its catalogues in the installed data folder and writes its results file in
the folder it was started from.

Run: /usr/bin/python3 tests/e2e/test_installed.py [installed tavik] [source dir]

Without a path the test looks for tavik on PATH, then in /usr/bin and
/usr/local/bin, and is skipped when there is none.  A path that is given
must be an installed program (it is never skipped).  scripts/test runs this
after installing the package; ctest does not, since the build's own binary
is not an installation.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None

DATA_FILES = ("tavik_b.dat", "tavik_p.dat", "tavik.hlp", "tavik.en.hlp")
PAGER_TITLE = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"


def from_cp866(data):
    """Text of a CP866 file, decoded by iconv rather than the program's table."""
    return subprocess.run(["iconv", "-f", "CP866", "-t", "UTF-8"], input=data,
                          stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")


def source_bytes(name):
    with open(os.path.join(SOURCE_DIR, "data", name), "rb") as f:
        return f.read()


def first_plain_help_line():
    """The first line of the help text without colour marks (~NN ... ~), as
    the viewer shows it."""
    for line in from_cp866(source_bytes("tavik.hlp")).splitlines():
        if line.strip() and "~" not in line:
            return line.strip()
    raise AssertionError("the help text has no plain line")


def first_bipolar_name():
    """The first transistor name of the bipolar catalogue (its first column)."""
    return from_cp866(source_bytes("tavik_b.dat")).splitlines()[0].split()[0]


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*tavik\s+VERSION\s+([0-9.]+)", f.read()).group(1)


class InstalledProgramTests(unittest.TestCase):
    def prefix(self):
        return os.path.dirname(os.path.dirname(BINARY))

    def test_the_installed_files_are_the_sources(self):
        # A stale package or a forgotten file shows here before anything runs.
        out = subprocess.run([BINARY, "--version"], stdout=subprocess.PIPE, check=True,
                             timeout=10).stdout.decode()
        self.assertEqual(out, "tavik %s\n" % project_version())
        data_dir = os.path.join(self.prefix(), "share", "tavik")
        for name in DATA_FILES:
            with self.subTest(name=name), open(os.path.join(data_dir, name), "rb") as f:
                self.assertEqual(f.read(), source_bytes(name))
        manual = os.path.join(self.prefix(), "share", "man", "man1", "tavik.1.gz")
        self.assertTrue(os.path.isfile(manual), manual)

    def test_from_an_empty_folder_data_is_found_and_results_land_there(self):
        help_line, transistor = first_plain_help_line(), first_bipolar_name()
        with h.TmuxSession(BINARY) as s:
            before = set(os.listdir(s.workdir))
            self.assertFalse(before & set(DATA_FILES))
            s.to_main_menu()

            # " Помощь ": the installed help text, not the viewer's "missing".
            s.choose_menu_item(1)
            s.wait_for(h.HELP_LEGEND, help_line)
            s.keys("Escape")
            s.wait_for_menu(highlighted=1)

            # " У-параметры ": the bipolar list comes from the installed catalogue.
            s.choose_menu_item(2)
            s.wait_for("ТИП ТРАНЗИСТОРА", " БИПОЛЯРНЫЙ ТРАНЗИСТОР ")
            s.keys("Enter")
            s.wait_for("РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ")
            s.keys("Enter")
            s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "10.000" in sc.row(9),
                         "the frequency accepted", colours=False)
            s.keys("Space")
            s.wait_for("ВЫБОР ТРАНЗИСТОРА", transistor, "Ввод нового транзистора")
            s.keys("Enter")  # the first line: that transistor
            s.wait_for(PAGER_TITLE, transistor)
            s.keys("Escape")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

            results = os.path.join(s.workdir, "Noname.res")
            self.assertTrue(os.path.isfile(results), "no results file in the starting folder")
            with open(results, "rb") as f:
                text = from_cp866(f.read())
            self.assertIn("РАСЧЕТ У-ПАРАМЕТРОВ ТРАНЗИСТОРА", text)
            self.assertIn(transistor, text)
            # Nothing else was left behind: no scratch file, no copied data.
            left = set(os.listdir(s.workdir)) - before - {"pid", "rc", "stty.txt"}
            self.assertEqual(left, {"Noname.res"})


def find_installed():
    for candidate in (shutil.which("tavik"), "/usr/bin/tavik", "/usr/local/bin/tavik"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


if __name__ == "__main__":
    given = sys.argv[1] if len(sys.argv) > 1 else None
    binary = given if given is not None else find_installed()
    if binary is None:
        h.skip_script("no installed tavik (on PATH, in /usr/bin or /usr/local/bin) -- "
                      "install the package (scripts/test does) or give the path")
    if not os.access(binary, os.X_OK):
        sys.exit("not an executable: %s" % binary)
    if shutil.which("tmux") is None:
        sys.exit("tmux not found: the installed program cannot be tested")
    BINARY = os.path.abspath(binary)
    SOURCE_DIR = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                                 os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    h.BINARY, h.SOURCE_DIR = BINARY, SOURCE_DIR
    h.run_tests([sys.argv[0]] + sys.argv[3:])
