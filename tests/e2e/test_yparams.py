"""End to end: " У-параметры " with the shipped catalogues -- a bipolar
transistor from the list, then a new one with the form's defaults; the
results file then holds both reports' file versions byte for byte, work.tmp
is gone and the catalogues are untouched.

Run: /usr/bin/python3 tests/e2e/test_yparams.py <tavik binary> <source dir>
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

CATALOGUES = ("tavik_b.dat", "tavik_p.dat")
PAGER_TITLE = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"


cp866 = h.cp866


crlf = h.crlf


HEADER = h.DEFAULT_HEADER


def bipolar_file_report(name, data_rows, y_rows):
    """The file version of a bipolar report at 10 MHz."""
    return [
        "     РАСЧЕТ У-ПАРАМЕТРОВ ТРАНЗИСТОРА",
        "",
        "┌─────────────────────┬─────────────────────────┐",
        "│ Транзистор          │        " + name + "        │",
        "├─────────────────────┴─────────────────────────┤",
        "│                  F =     10.000 МГЦ           │",
        "├───────────────────────────────────────────────┤",
    ] + data_rows + [
        "├───────────────────────────────────────────────┤",
        "│                  Y = G + j*B                  │",
        "├───────────┬─────────────────┬─────────────────┤",
        "│           │        G        │        B        │",
        "├───────────┼─────────────────┼─────────────────┤",
        "│    Y11    │" + y_rows[0],
        "├───────────┼─────────────────┼─────────────────┤",
        "│    Y12    │" + y_rows[1],
        "├───────────┼─────────────────┼─────────────────┤",
        "│    Y21    │" + y_rows[2],
        "├───────────┼─────────────────┼─────────────────┤",
        "│    Y22    │" + y_rows[3],
        "└───────────┴─────────────────┴─────────────────┘",
        "",
        "─" * 66,
    ]


KT368 = bipolar_file_report("КТ368А   ", [
    "│   H21э =    100.000        F.гр =  9.0E+0008  │",
    "│   C.к  =  1.7E-0012        T.к  =  1.5E-0011  │",
    "│   I.к  =     10.000 ма      W   =          3  │",
], [
    "   3.94571 МСМ   │   3.55460 МСМ   │",
    "  -0.00335 МСМ   │  -0.10310 МСМ   │",
    " 349.82603 МСМ   │ -36.75484 МСМ   │",
    "   0.13499 МСМ   │   1.10582 МСМ   │",
])

FORM_DEFAULTS = bipolar_file_report("Неизвес. ", [
    "│   H21э =    100.000        F.гр =  1.0E+0009  │",
    "│   C.к  =  5.0E-0012        T.к  =  5.0E-0012  │",
    "│   I.к  =      5.000 ма      W   =          1  │",
], [
    "   1.97264 МСМ   │   1.96489 МСМ   │",
    "  -0.00062 МСМ   │  -0.31354 МСМ   │",
    " 194.92722 МСМ   │  -0.38377 МСМ   │",
    "   0.10012 МСМ   │   0.37601 МСМ   │",
])


@h.for_each_terminal("YParameters")
class YParameterTests(h.ProgramTests):
    def read(self, s, name):
        with open(os.path.join(s.workdir, name), "rb") as f:
            return f.read()

    def start_bipolar(self, s):
        """From the main menu to the bipolar transistor list."""
        s.choose_menu_item(2)
        s.wait_for("ТИП ТРАНЗИСТОРА", " БИПОЛЯРНЫЙ ТРАНЗИСТОР ", "Расчет У-параметров транзистора")
        s.keys("Enter")
        s.wait_for("РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ", "ВВОД ИСХОДНЫХ ДАННЫХ")
        s.keys("Enter")
        s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "10.000" in sc.row(9),
                     "the frequency accepted", colours=False)
        s.keys("Space")
        return s.wait_for("ВЫБОР ТРАНЗИСТОРА", " Транз.   тип   h21   f_гр  t_k   C_k   w  I_k",
                          "Ввод нового транзистора", colours=True)

    def read_report(self, s, *texts):
        s.wait_for(PAGER_TITLE, "РАСЧЕТ У-ПАРАМЕТРОВ БИПОЛЯРНОГО ТРАНЗИСТОРА", *texts)
        self.assertTrue(os.path.exists(os.path.join(s.workdir, "work.tmp")))
        s.keys("Escape")
        s.wait_for_menu(highlighted=1)

    def test_catalogue_transistor_then_new_one_with_defaults(self):
        with self.session() as s:
            for name in CATALOGUES:
                shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
            s.to_main_menu()

            self.start_bipolar(s)
            s.move_to_catalogue_line("КТ368А")
            s.keys("Enter")
            self.read_report(s, "КТ368А", "349.82603 МСМ")
            self.assertEqual(self.read(s, "Noname.res"), cp866(crlf(HEADER + KT368)))

            self.start_bipolar(s)
            s.move_to_catalogue_line("Ввод нового транзистора")
            s.keys("Enter")
            s.wait_for("ВВОД ПАРАМЕТРОВ НОВОГО ТРАНЗИСТОРА", "ТРАНЗИСТОР (KT-XXX)", " 3 - Мезатранзистор")
            for _ in range(8):
                s.keys("Enter")
            s.wait_for("РАСЧЕТ ПРОИЗВОДИТСЯ С ТАКИМ ТРАНЗИСТОРАМИ", "Неизвес.")
            s.keys("Space")
            self.read_report(s, "Неизвес.", "194.92722 МСМ")

            self.assertEqual(self.read(s, "Noname.res"),
                             cp866(crlf(HEADER + KT368 + FORM_DEFAULTS)))
            self.assertFalse(os.path.exists(os.path.join(s.workdir, "work.tmp")))
            for name in CATALOGUES:
                with open(os.path.join(SOURCE_DIR, "data", name), "rb") as f:
                    self.assertEqual(self.read(s, name), f.read(), name)

            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
