"""End to end: the terminal device of the real binary — refusing what is not a
terminal, odd and unknown input, and giving the terminal back on every kind of
ending.

Run: /usr/bin/python3 tests/e2e/test_terminal.py <tavik binary> <source dir>
"""

import os
import pty
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402
from test_spine import assert_terminal_restored  # noqa: E402

BINARY = None
SOURCE_DIR = None

# Input that no screen of the program uses: sequences of keys the terminal
# entries do not list, mouse reports, Alt combinations, control characters,
# characters without a CP866 form, and a long paste.
GARBAGE = [
    b"\x1b[99~", b"\x1b[1;5P", b"\x1b[24;5~",             # unlisted keys
    b"\x1b[1;3A", b"\x1b[1;5B", b"\x1b[1;2A",              # Alt-Up, Ctrl-Down, Shift-Up
    b"\x1b[<0;10;5M", b"\x1b[<0;10;5m", b"\x1b[M !!",     # mouse reports, both forms
    b"\x1bOx", b"\x1bx",                                  # SS3 junk, Alt-x
    b"\x01\x02\x05\x06\x0b\x0c\x0e\x10\x13\x11\x17\x18\x7f\x08\t",  # controls (Ctrl-S too)
    "€™😀✓\u0301".encode(),                               # no CP866 form
    b"\xff\xfe\xc3",                                      # not UTF-8
    ("Вставленный текст, pasted text 12345 ∙·√№ " * 40).encode(),
]


def cp866(text):
    """CP866 bytes of a text, by iconv (not by the program's own tables)."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP866"], input=text.encode(),
                          stdout=subprocess.PIPE, check=True).stdout


def write_calls(pid):
    """The write system calls a process has made so far."""
    with open("/proc/%d/io" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("syscw:"))


@h.for_each_terminal("Terminal")
class TerminalTests(h.ProgramTests):
    def test_unknown_input_is_read_and_ignored(self):
        with self.session() as s:
            s.to_main_menu()
            s.keys("Down")
            s.wait_for_menu(highlighted=2)
            for data in GARBAGE:
                s.raw(data)
            # Keys are read in order: Down reaching item 3 shows that all of
            # the above was consumed without moving the highlight either way,
            # choosing an item or ending the program.
            s.keys("Down")
            s.wait_for_menu(highlighted=3)
            self.assertTrue(s.running())

    def test_one_update_reaches_the_terminal_in_one_write(self):
        # Never a half-drawn screen on the terminal, and over a network one
        # packet a key: the menu's move both ways, then the About box over it.
        with self.session() as s:
            s.to_main_menu()
            pid = s.pid()
            for keys, highlighted in ((("Down",), 2), (("Up",), 1)):
                before = write_calls(pid)
                s.keys(*keys)
                s.wait_for_menu(highlighted=highlighted)
                self.assertEqual(write_calls(pid) - before, 1, keys)
            s.keys("Down", "Down", "Down", "Down", "Down", "Down", "Down")
            s.wait_for_menu(highlighted=8)
            before = write_calls(pid)
            s.keys("Enter")
            s.wait_for_about()
            self.assertLessEqual(write_calls(pid) - before, 2)  # curses writes up to some 2 KB at once

    def test_ctrl_c_interrupts_and_restores_the_terminal(self):
        with self.session() as s:
            s.to_main_menu()
            s.keys("C-c")
            self.assertEqual(s.exit_code(), 128 + signal.SIGINT)
            assert_terminal_restored(self, s)

    def test_signals_restore_the_terminal(self):
        for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=sig.name), self.session() as s:
                s.to_main_menu()
                s.kill(sig)
                self.assertEqual(s.exit_code(), 128 + sig)
                assert_terminal_restored(self, s)

    def test_a_terminal_gone_away_ends_the_program(self):
        # With SIGHUP ignored (as under nohup) the program is not killed when
        # its terminal goes: it must notice and end instead of spinning.
        with self.session(ignore_hangup=True) as s:
            s.to_main_menu()
            s.hang_up()
            self.assertEqual(s.exit_code(timeout=10), 1)

    def test_c_locale_still_shows_the_glyphs(self):
        with self.session(env={"LC_ALL": "C", "LANG": "C"}) as s:
            screen = s.wait_for_about()
            self.assertEqual(screen.text(17, 4, 1), "╔")
            self.assertEqual(screen.text(1, 1, 3), "▓▓▓")
            s.leave_about_to_menu()

    def test_typed_text_reaches_the_program_as_cp866(self):
        # Registration writes the typed name and group into the results file,
        # whose bytes show how each key was decoded: Cyrillic, Latin, digits,
        # signs, Backspace, and a character without a CP866 form (dropped).
        with self.session() as s:
            s.to_main_menu(name=["Ёжиков Иваноф", h.Key("BSpace"), "в€ А.Б."],
                           group="РТ-21 №5 (ЩЪЫ эюя) ±", report="отчет")
            # The file is named in UTF-8 after the typed base name.
            with open(os.path.join(s.workdir, "отчет.res"), "rb") as f:
                header = f.read().split(b"\r\n")
            self.assertTrue(header[0].endswith(b": " + cp866("Ёжиков Иванов А.Б.")), header[0])
            self.assertTrue(header[1].endswith(b": " + cp866("РТ-21 №5 (ЩЪЫ эюя) ")), header[1])

    def test_esc_followed_at_once_by_other_keys_loses_none(self):
        # An Esc and the keys right behind it arrive in one read; the Esc must
        # not swallow them (nor they it), whatever ESCDELAY says.
        for env in ({}, {"ESCDELAY": "200"}):
            with self.subTest(env=env), self.session(env=env) as s:
                s.to_main_menu()
                s.keys("Escape", "Down", "Escape", "Escape", "Down", "Escape")
                s.type("x")
                s.keys("Down")
                s.wait_for_menu(highlighted=4)


class StartFailureTests(unittest.TestCase):
    def run_without_terminal(self, stdin, stdout):
        return subprocess.run([BINARY], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                              timeout=10, env=dict(os.environ, TERM="xterm"))

    def test_refuses_when_input_or_output_is_not_a_terminal(self):
        master, slave = pty.openpty()
        try:
            for name, stdin, stdout in (("neither", subprocess.DEVNULL, subprocess.PIPE),
                                        ("no input", subprocess.DEVNULL, slave),
                                        ("no output", slave, subprocess.PIPE)):
                with self.subTest(name):
                    result = self.run_without_terminal(stdin, stdout)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"terminal", result.stderr)
        finally:
            os.close(master)
            os.close(slave)

    def test_refuses_an_unknown_or_unusable_terminal_type(self):
        for term in ("no-such-terminal", "dumb"):
            with self.subTest(term), h.TmuxSession(BINARY, term=term) as s:
                self.assertEqual(s.exit_code(), 1)
                s.wait_for("tavik:", term)
                modes = s.stty_modes()
                self.assertIn("echo", modes)
                self.assertIn("icanon", modes)

    def test_a_terminal_type_holding_escape_sequences_is_told_escaped(self):
        # The message names the type without sending its bytes to the
        # terminal: an escape sequence is shown, not obeyed; a long one is cut.
        master, slave = pty.openpty()
        try:
            for term, shown in (("x\x1b[31mred\x1b]0;title\x07", b'"x\\x1b[31mred\\x1b]0;title\\x07"'),
                                ("y" * 5000, b'"' + b"y" * 80 + "…".encode() + b'"')):
                with self.subTest(term=term[:20]):
                    result = subprocess.run([BINARY], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                            timeout=10, env=dict(os.environ, TERM=term))
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(shown, result.stderr)
                    self.assertNotIn(b"\x1b", result.stderr)
                    message = [line for line in result.stderr.splitlines() if line.startswith(b"tavik:")]
                    self.assertEqual(len(message), 1, result.stderr)
                    self.assertLess(len(message[0]), 200)
        finally:
            os.close(master)
            os.close(slave)


if __name__ == "__main__":
    h.main(globals())
