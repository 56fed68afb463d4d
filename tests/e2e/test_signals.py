"""End to end: signals and terminal resizes while a form, the pager with a
report, the help viewer and a list are open.  A terminating signal (SIGTERM,
SIGHUP, SIGINT) gives the terminal back and leaves no work.tmp behind; a
resize redraws the same screen, and a terminal shrunk below 80x25 and grown
back shows the screen it showed before.  A file-size limit (ulimit -f) does
not end the program with SIGXFSZ: the report that does not fit is told.

Run: /usr/bin/python3 tests/e2e/test_signals.py <tavik binary> <source dir>
"""

import os
import shutil
import signal
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402
from test_spine import assert_terminal_restored  # noqa: E402

BINARY = None
SOURCE_DIR = None

PAGER_TITLE = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"
LIST_TITLE = "ВЫБОР ТРАНЗИСТОРА"
FORM_FIELD = "РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ"


def open_form(s):
    """The Y-parameter form with "12" typed into its field, not yet entered."""
    s.choose_menu_item(2)
    s.wait_for("ТИП ТРАНЗИСТОРА", " БИПОЛЯРНЫЙ ТРАНЗИСТОР ")
    s.keys("Enter")
    s.wait_for(FORM_FIELD, "ВВОД ИСХОДНЫХ ДАННЫХ")
    s.type("12")
    s.wait_until(lambda sc: "12" in sc.row(9), "the typed digits", colours=False)


def open_list(s):
    """The bipolar transistor list with its second line highlighted."""
    open_form(s)
    s.keys("Enter")
    s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "12.000" in sc.row(9),
                 "the frequency accepted", colours=False)
    s.keys("Space")
    s.wait_for(LIST_TITLE, "Ввод нового транзистора")
    s.keys("Down")
    s.settle()


def open_pager(s):
    """The pager with the report of the first transistor; work.tmp exists."""
    open_list(s)
    s.keys("Up", "Enter")
    s.wait_for(PAGER_TITLE, "РАСЧЕТ У-ПАРАМЕТРОВ БИПОЛЯРНОГО ТРАНЗИСТОРА")
    assert os.path.exists(os.path.join(s.workdir, "work.tmp")), "no work.tmp while the pager shows the report"


def open_help(s):
    """The help viewer from the main menu, one page on."""
    s.choose_menu_item(1)
    s.wait_for(h.HELP_LEGEND)
    s.keys("NPage")
    s.settle()


PLACES = (("form", open_form), ("list", open_list), ("pager", open_pager), ("help", open_help))


def same_screen(before, after):
    """The 80x25 screen at the top left of after is before, text and colours."""
    return all(after.row(r)[:80] == before.row(r) and after.same_looks(before, r) for r in range(1, 26))


class SignalTests(h.ProgramTests, unittest.TestCase):
    def session(self):
        s = super().session()
        s.start()
        for name in ("tavik_b.dat", "tavik_p.dat", "tavik.hlp"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
        return s

    def test_terminating_signals_restore_the_terminal_and_remove_the_scratch_report(self):
        for place, open_place in PLACES:
            for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                with self.subTest(place=place, signal=sig.name):
                    s = self.session()
                    try:
                        s.to_main_menu()
                        open_place(s)
                        s.kill(sig)
                        self.assertEqual(s.exit_code(), 128 + sig)
                        assert_terminal_restored(self, s)
                        self.assertFalse(os.path.exists(os.path.join(s.workdir, "work.tmp")),
                                         "work.tmp left behind")
                    finally:
                        s.close()

    def test_a_report_being_read_when_the_terminal_goes_is_in_the_results_file(self):
        # The report is appended before the pager shows it: closing the
        # terminal (an SSH drop) while reading loses nothing.
        s = self.session()
        try:
            s.to_main_menu()
            results = os.path.join(s.workdir, "Noname.res")
            with open(results, "rb") as f:
                header = f.read()
            open_pager(s)
            with open(results, "rb") as f:
                shown = f.read()
            self.assertTrue(shown.startswith(header))
            self.assertIn(h.cp866("РАСЧЕТ У-ПАРАМЕТРОВ"), shown[len(header):])
            pid = s.pid()
            s.hang_up()
            # The shell around the program goes with the terminal, so no exit
            # code is written: wait for the process itself to be gone.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    os.kill(pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.05)
            else:
                self.fail("the program did not end when its terminal went")
            with open(results, "rb") as f:
                self.assertEqual(f.read(), shown)
            self.assertFalse(os.path.exists(os.path.join(s.workdir, "work.tmp")))
        finally:
            s.close()

    def test_resizing_redraws_the_same_screen(self):
        for place, open_place in PLACES:
            with self.subTest(place=place):
                s = self.session()
                try:
                    s.to_main_menu()
                    open_place(s)
                    before = s.settle()

                    s.resize(100, 30)
                    s.wait_until(lambda sc: len(sc.rows) >= 30 and same_screen(before, sc),
                                 "the same screen at the top left of 100x30")
                    s.resize(60, 20)
                    s.wait_for("слишком мало", "60×20")
                    s.resize(80, 25)
                    after = s.wait_until(lambda sc: same_screen(before, sc), "the same screen back at 80x25")
                    for row in range(1, 26):
                        self.assertEqual(after.row(row), before.row(row), "row %d" % row)

                    # And the program goes on where it was.
                    if place == "form":
                        s.keys("Enter")
                        s.wait_until(lambda sc: "12.000" in sc.row(9), "the field accepted", colours=False)
                    elif place == "list":
                        s.keys("Enter")
                        s.wait_for(PAGER_TITLE)
                    else:
                        s.keys("Escape")
                        s.wait_for_menu(highlighted=1)
                    self.assertTrue(s.running())
                finally:
                    s.close()


    def test_a_file_size_limit_is_told_and_the_program_goes_on(self):
        # The program under "ulimit -f 2" (1 KB): room for the results file's
        # header, not for a report.
        folder = tempfile.mkdtemp(prefix="tavik-e2e-limit-")
        wrapper = os.path.join(folder, "tavik-limited")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nulimit -f 2\nexec "%s" "$@"\n' % BINARY)
        os.chmod(wrapper, stat.S_IRWXU)
        s = h.TmuxSession(wrapper, term=self.TERM)
        try:
            s.start()
            for name in ("tavik_b.dat", "tavik_p.dat", "tavik.hlp"):
                shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
            s.to_main_menu()
            with open(os.path.join(s.workdir, "Noname.res"), "rb") as f:
                header = f.read()
            open_list(s)
            s.keys("Up", "Enter")
            # Neither work.tmp nor the report fits: both are told before the
            # report is shown all the same.
            s.wait_for("Не удалось записать файл:", "work.tmp", "файл превысил допустимый размер")
            s.keys("Space")
            s.wait_for("Не удалось дописать файл:", "файл превысил допустимый размер",
                       "Этот отчет в файл результатов не попал")
            s.keys("Space")
            s.wait_for(PAGER_TITLE, "РАСЧЕТ У-ПАРАМЕТРОВ БИПОЛЯРНОГО ТРАНЗИСТОРА")
            s.keys("Escape")
            s.wait_for_menu(highlighted=1)
            self.assertTrue(s.running())
            with open(os.path.join(s.workdir, "Noname.res"), "rb") as f:
                self.assertEqual(f.read(), header, "the results file keeps its header and no half report")
        finally:
            s.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    h.main(globals())
