"""End to end: the command line of the tavik binary -- --help and --version
print and exit 0, anything else is a one-line error with exit code 2, and
output that cannot be written is not reported as success.  No terminal is
needed: the program never opens one for these.

Run: /usr/bin/python3 tests/e2e/test_command_line.py <tavik binary> <source dir>
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None


def project_version(source_dir):
    """The version in the project() line of the top CMakeLists.txt."""
    with open(os.path.join(source_dir, "CMakeLists.txt")) as f:
        m = re.search(r"project\(\s*tavik\s+VERSION\s+([0-9.]+)", f.read())
    return m.group(1)


def run(*args, stdout=subprocess.PIPE):
    # stdin from /dev/null: a program that wrongly starts its screen fails
    # at once instead of waiting for keys.
    return subprocess.run([BINARY] + list(args), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=10)


class CommandLineTests(unittest.TestCase):
    def test_help_and_version_print_and_exit_0(self):
        for args, check in (
            (["--help"], lambda out: self.assertIn("tavik [--help | --version]", out)),
            (["--version"], lambda out: self.assertEqual(out, "tavik %s\n" % project_version(SOURCE_DIR))),
        ):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                check(result.stdout.decode("utf-8"))

    def test_help_names_the_options_and_the_data_files(self):
        out = run("--help").stdout.decode("utf-8")
        for text in ("--help", "--version", "tavik batch", "tavik_b.dat", "tavik_p.dat", "tavik.hlp", "/share/tavik",
                     "TAVIK_GRAPHICS", "TAVIK_PRINTER"):
            self.assertIn(text, out)

    def test_any_other_argument_is_a_one_line_error_with_exit_code_2(self):
        # (arguments, the argument the message must name)
        cases = (
            (["-h"], "-h"),
            (["--helpx"], "--helpx"),
            (["-V"], "-V"),
            (["Noname.res"], "Noname.res"),
            (["run"], "run"),
            ([""], ""),
            (["--help", "extra"], "extra"),
            (["--version", "--help"], "--help"),
            (["-x", "--help"], "-x"),
        )
        for args, named in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                err = result.stderr.decode("utf-8")
                self.assertTrue(err.startswith("tavik: ") and err.endswith("\n"), err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn("'%s'" % named, err)

    def test_an_argument_with_control_bytes_cannot_reach_the_terminal(self):
        # An escape sequence that would clear the screen, a C1 CSI in UTF-8, a
        # byte that is not UTF-8, a backslash; Cyrillic text stays readable.
        arg = "\x1b[2J\u009b" + "файл" + "\\"
        raw = arg.encode("utf-8") + b"\xff"
        result = subprocess.run([BINARY.encode(), raw], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr,
                         b"tavik: unknown argument '\\x1B[2J\\xC2\\x9B" + "файл".encode() +
                         b"\\x5C\\xFF' (try tavik --help)\n")

    def test_output_that_cannot_be_written_is_a_failure(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for args in (["--help"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = run(*args, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"tavik: cannot write to standard output", result.stderr)


if __name__ == "__main__":
    h.main(globals(), needs_tmux=False)
