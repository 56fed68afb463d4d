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


def run(*args, stdout=subprocess.PIPE, lang=None, locale=None):
    # stdin from /dev/null: a program that wrongly starts its screen fails
    # at once instead of waiting for keys.  TAVIK_LANG as given (unset by
    # default, whatever the caller's environment has).
    env = {k: v for k, v in os.environ.items() if k != "TAVIK_LANG"}
    if lang is not None:
        env["TAVIK_LANG"] = lang
    if locale is not None:
        env.update(LANG=locale, LC_ALL=locale, LC_MESSAGES=locale, LANGUAGE="en")
    return subprocess.run([BINARY] + list(args), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=10, env=env)


CYRILLIC = re.compile("[\u0400-\u052f]")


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


class LanguageTests(unittest.TestCase):
    def test_the_language_is_chosen_by_lang_or_tavik_lang_and_russian_is_the_default(self):
        russian = run("--help").stdout.decode("utf-8")
        self.assertTrue(russian.startswith("Использование: tavik"))
        # A locale alone changes nothing.
        self.assertEqual(run("--help", locale="en_US.UTF-8").stdout, run("--help").stdout)
        cases = (
            (["--lang", "en", "--help"], None),
            (["--lang=en", "--help"], None),
            (["--help"], "en"),
            (["--lang", "en", "--help"], "ru"),  # the command line over the environment
        )
        for args, lang in cases:
            with self.subTest(args=args, lang=lang):
                result = run(*args, lang=lang)
                self.assertEqual(result.returncode, 0)
                out = result.stdout.decode("utf-8")
                self.assertTrue(out.startswith("Usage: tavik [--lang ru|en]"), out)
                self.assertIsNone(CYRILLIC.search(out), out)
        for args, lang in ((["--lang", "ru", "--help"], None), (["--help"], "ru"), (["--lang=ru", "--help"], "en")):
            with self.subTest(args=args, lang=lang):
                self.assertEqual(run(*args, lang=lang).stdout.decode("utf-8"), russian)

    def test_a_language_the_program_has_not_is_a_usage_error(self):
        for args, lang, named in ((["--lang", "de"], None, "'de'"), (["--lang"], None, "needs a language"),
                                  (["--lang=", "--help"], None, "''"), (["--help"], "fr", "TAVIK_LANG='fr'"),
                                  (["--lang", "\x1b[2J"], None, "\\x1B")):
            with self.subTest(args=args, lang=lang):
                result = run(*args, lang=lang)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                err = result.stderr.decode("utf-8")
                self.assertIn(named, err)
                self.assertIn("ru or en", err)
                self.assertEqual(err.count("\n"), 1)

    def test_batch_follows_the_choice_and_takes_its_own(self):
        for args, lang in ((["--lang", "en", "batch", "--help"], None), (["batch", "--lang", "en", "--help"], None),
                           (["batch", "--help"], "en")):
            with self.subTest(args=args, lang=lang):
                result = run(*args, lang=lang)
                self.assertEqual(result.returncode, 0)
                out = result.stdout.decode("utf-8")
                self.assertIn("--lang", out)
                self.assertIsNone(CYRILLIC.search(out), out)
        result = run("batch", "--lang", "xx", "-")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"--lang", result.stderr)


if __name__ == "__main__":
    h.main(globals(), needs_tmux=False)
