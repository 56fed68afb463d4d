"""End to end: the program on a machine without the libraries it loads on
first use -- libpng (the PNG picture), zlib (the kitty picture), libsixel and
SDL2 (the plot on screen) and libcups (printing).  Each is hidden from the
real binary in a mount namespace of its own (the library file covered by
/dev/null), so the loader finds it and cannot load it, as on a machine where it
is missing or broken.  The program must say what it could not do and go on.

Needs root (for the mount namespace); skipped otherwise.

Run: /usr/bin/python3 tests/e2e/test_missing_libraries.py <tavik binary> <source dir>
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402
import test_plot  # noqa: E402
import test_print  # noqa: E402

BINARY = None
SOURCE_DIR = None

OPTIONAL_LIBRARIES = ("libpng16.so.16", "libz.so.1", "libsixel.so.1", "libSDL2-2.0.so.0", "libcups.so.2")


def library_files(sonames):
    """The files the loader would open for these names (those present here)."""
    listing = subprocess.run(["ldconfig", "-p"], stdout=subprocess.PIPE, text=True, check=True).stdout
    files = set()
    for line in listing.splitlines():
        # "\tlibpng16.so.16 (libc6,x86-64) => /lib/x86_64-linux-gnu/libpng16.so.16"
        entry, _, path = line.strip().partition(" => ")
        name, _, kind = entry.partition(" ")
        if path and name in sonames and "x86-64" in kind:
            files.add(os.path.realpath(path))
    return sorted(files)


def namespaces_work():
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        return False
    return subprocess.run(["unshare", "-m", "true"], stderr=subprocess.DEVNULL).returncode == 0


def without(sonames, workdir):
    """A script that runs the program with those libraries hidden."""
    covers = " ".join("mount --bind /dev/null %s || exit 97;" % shlex.quote(f) for f in library_files(sonames))
    inner = "%s exec %s \"$@\"" % (covers, shlex.quote(os.path.abspath(BINARY)))
    script = os.path.join(workdir, "tavik-without-libraries")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nexec unshare -m sh -c %s tavik \"$@\"\n" % shlex.quote(inner))
    os.chmod(script, 0o755)
    return script


@unittest.skipUnless(namespaces_work(), "needs root and mount namespaces")
class MissingLibraryTests(unittest.TestCase):
    def setUp(self):
        self.tools = tempfile.mkdtemp(prefix="tavik-nolib-")

    def tearDown(self):
        shutil.rmtree(self.tools, ignore_errors=True)

    def test_batch_plot_says_which_library_is_missing(self):
        program = without(["libpng16.so.16"], self.tools)
        document = json.dumps({"calculation": "filter"}).encode()

        def batch(picture):
            return subprocess.run([program, "batch", "--plot", picture, "-"], cwd=self.tools, input=document,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        png = batch("r.png")
        self.assertEqual(png.returncode, 1, png.stderr)
        self.assertIn("--plot r.png", png.stderr.decode())
        self.assertIn("libpng16.so.16", png.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.tools, "r.png")))
        pcx = batch("r.pcx")  # needs no library
        self.assertEqual(pcx.returncode, 0, pcx.stderr)
        with open(os.path.join(self.tools, "r.pcx"), "rb") as f:
            self.assertEqual(f.read(1), b"\x0a")

    def test_plot_and_printing_without_any_optional_library(self):
        program = without(OPTIONAL_LIBRARIES, self.tools)
        # The kitty way forced: without zlib it cannot make its picture and
        # hands over, down to the text rendering.
        env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", "TAVIK_GRAPHICS": "kitty", "TAVIK_PRINTER": ""}
        with h.TmuxSession(program, env=env) as s:
            shutil.copy(os.path.join(SOURCE_DIR, "data", "tavik.hlp"), s.workdir)
            s.to_main_menu()
            test_plot.to_plot(s)
            s.wait_for("Рисунок: Noname.pcx. Схема: Noname.cir.  <ПРОБЕЛ> - продолжение")
            s.keys("Space")
            s.wait_for("Рисунок в этот файл не записан", "Noname.png", "нет библиотеки libpng16.so.16")
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            self.assertTrue(os.path.exists(os.path.join(s.workdir, "Noname.pcx")))
            self.assertFalse(os.path.exists(os.path.join(s.workdir, "Noname.png")))

            # No print service library and no printer device: not connected.
            s.choose_menu_item(7)
            s.wait_for(test_print.NOT_SELECTED, test_print.PRINT_TITLE)
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
