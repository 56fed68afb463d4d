"""End to end: a paste far longer than any field.  A megabyte pasted into the
registration form's name field is read in one go -- the program answers the
next key within two seconds -- and the field takes what fits on its row of
the box: the frame and the rows below stay as they were.

Run: /usr/bin/python3 tests/e2e/test_paste.py <tavik binary> <source dir>
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None

NAME_ROW = 8          # the name field's row on the screen
FIELD = (37, 59)      # its columns: from the field to the box's right edge
BOX_ROWS = range(6, 15)


def sanitized():
    with open(BINARY, "rb") as f:
        return b"__asan_init" in f.read()


class PasteTests(h.ProgramTests, unittest.TestCase):
    def session(self):
        s = super().session()
        s.start()
        for name in ("tavik_b.dat", "tavik_p.dat", "tavik.hlp"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
        return s

    def paste(self, s, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write(text)
        try:
            s.tmux("load-buffer", "-b", "big", f.name)
            s.tmux("paste-buffer", "-b", "big", "-d", "-t", "tavik")
        finally:
            os.remove(f.name)

    def test_a_huge_paste_is_answered_at_once_and_stays_in_its_field(self):
        limit = 6.0 if sanitized() else 2.0  # the address sanitizer's own speed is not the program's
        for size in (2048, 1 << 20):
            with self.subTest(size=size):
                s = self.session()
                try:
                    s.wait_for_about()
                    s.keys("Space")
                    s.wait_for(h.HELP_LEGEND, absent=(h.ABOUT_LINES[0],))
                    s.keys("Escape")
                    s.wait_for(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ", absent=(h.HELP_LEGEND,))
                    before = s.settle()

                    self.paste(s, "Ж" * size)  # two bytes each in UTF-8
                    pasted = time.monotonic()
                    s.keys("Enter")
                    # The next field waits: the cursor has moved to the group row.
                    after = s.wait_until(lambda sc: "Ж" * (FIELD[1] - FIELD[0] + 1) in sc.row(NAME_ROW),
                                         "the pasted name in its field", timeout=30, colours=False)
                    s.type("Q")
                    s.wait_until(lambda sc: "Q" in sc.row(10), "the group field answering", timeout=30,
                                 colours=False)
                    took = time.monotonic() - pasted
                    print("paste of %d characters answered in %.2f s" % (size, took), file=sys.stderr)
                    self.assertLess(took, limit)

                    after = s.capture()
                    name_row = after.row(NAME_ROW)
                    self.assertEqual(name_row[FIELD[0] - 1:FIELD[1]], "Ж" * (FIELD[1] - FIELD[0] + 1))
                    self.assertEqual(name_row[:FIELD[0] - 1], before.row(NAME_ROW)[:FIELD[0] - 1])
                    self.assertEqual(name_row[FIELD[1]:], before.row(NAME_ROW)[FIELD[1]:])
                    for row in BOX_ROWS:
                        if row in (NAME_ROW, 10):
                            continue
                        self.assertEqual(after.row(row), before.row(row), "row %d" % row)
                    self.assertTrue(s.running())
                finally:
                    s.close()


if __name__ == "__main__":
    h.main(globals())
