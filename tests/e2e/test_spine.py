"""End to end: start-up, the About box, the main menu and leaving the program,
with the real binary in tmux, under several terminal types.

Run: /usr/bin/python3 tests/e2e/test_spine.py <tavik binary> <source dir>
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None


def assert_terminal_restored(test, session):
    modes = session.stty_modes()
    for mode in ("echo", "icanon", "isig", "icrnl", "opost"):
        test.assertIn(mode, modes, "stty after exit: %s" % sorted(modes))
        test.assertNotIn("-" + mode, modes)
    flags = session.pane_flags()
    test.assertFalse(flags["alternate"], "still on the alternate screen")
    test.assertTrue(flags["cursor"], "cursor left hidden")
    test.assertFalse(flags["cursor_keys"], "cursor keys left in application mode")


@h.for_each_terminal("Spine")
class SpineTests(h.ProgramTests):
    def check_about_box(self, screen):
        # Title in the top frame line of the box (columns 17-62, row 4).
        self.assertIn(h.ABOUT_TITLE, screen.text(17, 4, 46))
        # The three red lines, centred on window rows 2-4 (screen rows 6-8).
        for offset, line in enumerate(h.ABOUT_LINES):
            row = 6 + offset
            column = screen.row(row).index(line) + 1
            self.assertEqual(column, 18 + (39 - len(line)) // 2 + 1, line)
            self.assertTrue(screen.has_colours(column, row, len(line), h.RED, h.LIGHT_GREY),
                            "%s: %s" % (line, screen.looks(column, row, len(line))))
        # Black text on light grey inside, the shade background outside.
        self.assertEqual(screen.cell(19, 11).fg, h.BLACK)
        self.assertEqual(screen.cell(19, 11).bg, h.LIGHT_GREY)
        self.assertEqual(screen.cell(1, 1).ch, "▓")
        self.assertEqual((screen.cell(1, 1).fg, screen.cell(1, 1).bg), (h.CYAN, h.BLACK))
        prompt = screen.row(25)
        self.assertIn("Нажмите <", prompt)
        column = prompt.index("ПРОБЕЛ") + 1
        self.assertTrue(screen.has_colours(column, 25, 6, h.RED, h.LIGHT_GREY))

    def test_about_box_then_menu_moves_with_up_and_down(self):
        with self.session() as s:
            about = s.wait_for_about()
            self.check_about_box(about)
            self.assertFalse(s.pane_flags()["cursor"], "cursor shown over the About box")

            menu = s.leave_about_to_menu()
            self.assertIn("ГЛАВНОЕ МЕНЮ", menu.text(9, 4, 27))
            for i, item in enumerate(h.MAIN_MENU_ITEMS):
                self.assertEqual(menu.text(h.MENU_COLUMN, h.MENU_ROW + i, 24), item)
            self.assertIn("Вверх, Вниз и ENTER", menu.row(25))

            s.keys("Down")
            s.wait_for_menu(highlighted=2)
            s.keys("Down")
            s.wait_for_menu(highlighted=3)
            s.keys("Up")
            s.wait_for_menu(highlighted=2)
            # Up on the first item stays there: a Down afterwards gives item 2,
            # not item 1 as it would after a wrap to the last.
            s.keys("Up", "Up", "Down")
            s.wait_for_menu(highlighted=2)

    def test_keys_the_menu_does_not_use_are_ignored(self):
        with self.session() as s:
            s.to_main_menu()
            s.keys("Home", "End", "PPage", "NPage", "Left", "Right", "IC", "DC",
                   "F1", "F10", "Escape", "Tab", "BSpace")
            s.type("xyzЖ ")
            # Keys are read in order: the Down lands on item 2 only if none of
            # the keys before it moved the highlight or left the menu.
            s.keys("Down")
            s.wait_for_menu(highlighted=2)
            self.assertTrue(s.running())

    def test_about_again_from_the_menu_then_exit(self):
        with self.session() as s:
            first = s.wait_for_about()
            s.leave_about_to_menu()

            s.choose_menu_item(8)
            again = s.wait_for_about()
            for row in range(1, 25):
                self.assertEqual(again.row(row), first.row(row), "row %d" % row)
                self.assertEqual(again.looks(1, row, 80), first.looks(1, row, 80), "row %d" % row)

            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)
            assert_terminal_restored(self, s)

    def test_sigterm_in_the_menu_restores_the_terminal(self):
        with self.session() as s:
            s.to_main_menu()
            s.kill(signal.SIGTERM)
            self.assertEqual(s.exit_code(), 128 + signal.SIGTERM)
            assert_terminal_restored(self, s)

    def test_small_terminal_shows_a_message_until_it_grows(self):
        with self.session() as s:
            s.to_main_menu()
            s.keys("Down")
            before = s.wait_for_menu(highlighted=2)

            s.resize(60, 20)
            small = s.wait_for("слишком мало", "60×20", colours=True)
            # Readable: light grey on the black of the empty screen.
            self.assertTrue(small.has_colours(1, 1, 4, h.LIGHT_GREY, h.BLACK), small.looks(1, 1, 4))
            # A key typed while the screen cannot be seen is dropped.
            s.keys("Down")
            s.resize(70, 25)
            s.wait_for("70×25")

            s.resize(80, 25)
            after = s.wait_for_menu(highlighted=2)
            for row in range(1, 26):
                self.assertEqual(after.row(row), before.row(row), "row %d" % row)
                self.assertTrue(after.same_looks(before, row), "row %d" % row)

            # Larger: the 80x25 screen at the top left, black beyond it.
            s.resize(100, 30)
            big = s.wait_until(
                lambda sc: h.menu_highlight(sc) == 2 and len(sc.cells) >= 30,
                "the menu on a 100x30 terminal")
            for row in range(1, 26):
                self.assertEqual(big.row(row)[:80], before.row(row), "row %d" % row)
                self.assertTrue(big.same_looks(before, row), "row %d" % row)
            for column, row in ((81, 1), (100, 1), (81, 25), (1, 26), (100, 30)):
                # tmux leaves out cells a terminal erased with the background
                # colour (xterm has back-colour erase); those it shows are checked.
                cell = big.cell(column, row)
                if cell is not None:
                    self.assertEqual((cell.ch, cell.bg), (" ", h.BLACK), (column, row))

            s.resize(80, 25)
            s.wait_for_menu(highlighted=2)
            s.keys("Down")
            s.wait_for_menu(highlighted=3)


if __name__ == "__main__":
    h.main(globals())
