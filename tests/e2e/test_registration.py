"""End to end: start-up through the help text and registration, the results
file on disk byte for byte, " Просмотр " of it, and a results file that cannot
be created.

Run: /usr/bin/python3 tests/e2e/test_registration.py <tavik binary> <source dir>
"""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None


cp866 = h.cp866


def header(name, group):
    lines = ["      ВАШЕ ИМЯ     : " + name, "      ГРУППА       : " + group, "",
             "      " + "─" * 34, ""]
    return cp866("".join(line + "\r\n" for line in lines))


@h.for_each_terminal("Registration")
class RegistrationTests(h.ProgramTests):
    def read(self, s, name):
        with open(os.path.join(s.workdir, name), "rb") as f:
            return f.read()

    def test_help_then_registration_with_defaults_then_view_shows_the_header(self):
        with self.session() as s:
            # The help file of the current folder is read when the viewer opens.
            shutil.copy(os.path.join(SOURCE_DIR, "data", "tavik.hlp"), s.workdir)
            s.wait_for_about()
            s.keys("Space")
            helpscreen = s.wait_for(h.HELP_LEGEND, "ЧТО РАССЧИТЫВАЕТ ПРОГРАММА", colours=True)
            # A heading: red on light grey; the text white on blue.
            column = helpscreen.row(3).index("TAVIK") + 1
            self.assertTrue(helpscreen.has_colours(column, 3, 5, h.RED, h.LIGHT_GREY))
            column = helpscreen.row(5).index("TAVIK") + 1
            self.assertTrue(helpscreen.has_colours(column, 5, 5, h.WHITE, h.BLUE))
            s.keys("Escape")

            form = s.wait_for(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ     :", "ФАЙЛ ОТЧЕТА  :",
                              absent=(h.HELP_LEGEND,), colours=True)
            self.assertTrue(form.has_colours(22, 8, 8, h.BLUE, h.LIGHT_GREY))
            s.keys("Enter", "Enter", "Enter")
            s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "Noname" in sc.row(12),
                         "the Space prompt under the filled form", colours=False)
            self.assertEqual(self.read(s, "Noname.res"), header("Неизвестный", "Неизвестная"))
            s.keys("Space")
            s.wait_for_menu(highlighted=1)

            s.choose_menu_item(6)
            view = s.wait_for("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА", "ВАШЕ ИМЯ     : Неизвестный")
            self.assertEqual(view.text(2, 3, 32), "      ГРУППА       : Неизвестная")
            self.assertEqual(view.text(2, 5, 40), "      " + "─" * 34)
            s.keys("Escape")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

    def test_a_results_file_in_a_missing_folder_is_reported_and_asked_again(self):
        with self.session() as s:
            s.wait_for_about()
            s.keys("Space")
            s.wait_for(h.HELP_LEGEND)
            s.keys("Escape")
            s.wait_for(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ     :", absent=(h.HELP_LEGEND,))
            s.type("Иванов")
            s.keys("Enter")
            s.type("РТ-21")
            s.keys("Enter")
            s.type("нет/отчет")
            s.keys("Enter")
            box = s.wait_for("Не удалось создать файл:", "нет/отчет.res",
                             "нет такого файла или каталога", colours=True)
            row = next(r for r in range(1, 26) if "Не удалось" in box.row(r))
            column = box.row(row).index("Не удалось") + 1
            self.assertTrue(box.has_colours(column, row, 10, h.WHITE, h.RED))
            s.keys("Space")
            s.wait_for(h.REGISTRATION_TITLE, "Иванов", "РТ-21", absent=("Не удалось",))
            s.type("отчет")
            s.keys("Enter")
            s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25), "the Space prompt", colours=False)
            self.assertEqual(self.read(s, "отчет.res"), header("Иванов", "РТ-21"))
            self.assertFalse(os.path.exists(os.path.join(s.workdir, "нет")))
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(6)
            s.wait_for("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА", "ВАШЕ ИМЯ     : Иванов")

    def test_an_earlier_results_file_is_kept_and_a_fifo_is_refused_without_hanging(self):
        with self.session() as s:
            earlier = header("Петров", "РТ-1") + cp866("     отчет прошлого сеанса\r\n")
            with open(os.path.join(s.workdir, "Noname.res"), "wb") as f:
                f.write(earlier)
            os.mkfifo(os.path.join(s.workdir, "pipe.res"))
            s.wait_for_about()
            s.keys("Space")
            s.wait_for(h.HELP_LEGEND)
            s.keys("Escape")
            s.wait_for(h.REGISTRATION_TITLE, "ВАШЕ ИМЯ     :", absent=(h.HELP_LEGEND,))
            s.keys("Enter", "Enter")
            # A FIFO of that name: opening it for writing would wait for ever.
            s.type("pipe")
            s.keys("Enter")
            s.wait_for("Не удалось создать файл:", "pipe.res", "это именованный канал, а не файл")
            s.keys("Space")
            s.wait_for(h.REGISTRATION_TITLE, absent=("Не удалось",))
            # The earlier session's file: Enter keeps it and adds this one.
            s.keys("Enter")
            s.wait_for("ФАЙЛ ОТЧЕТА УЖЕ ЕСТЬ", " ДОПИСАТЬ В КОНЕЦ ФАЙЛА ", "     ЗАМЕНИТЬ ФАЙЛ      ",
                       "   ВВЕСТИ ДРУГОЕ ИМЯ    ")
            s.keys("Enter")
            s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "ФАЙЛ ОТЧЕТА УЖЕ ЕСТЬ" not in sc,
                         "the Space prompt", colours=False)
            self.assertEqual(self.read(s, "Noname.res"), earlier + header("Неизвестный", "Неизвестная"))
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
