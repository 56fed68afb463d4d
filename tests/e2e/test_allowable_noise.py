"""End to end: " Допустимый коэфф. шума " -- an FM receiver with an unmatched
antenna and all defaults, then an AM receiver with a magnetic antenna whose
transistor comes from the shipped bipolar catalogue (the working frequency
typed in the form is offered again by the transistor's frequency form).  The
results file then holds both reports' file versions byte for byte and work.tmp
is gone.

Run: /usr/bin/python3 tests/e2e/test_allowable_noise.py <tavik binary> <source dir>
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

PAGER_TITLE = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"
FORM_TITLE = "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ДОПУСТИМОГО КОЭФ. ШУМА"


cp866 = h.cp866


crlf = h.crlf


HEADER = h.DEFAULT_HEADER


def file_report(title, input_lines, nadm, db):
    return [
        "     РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА",
        "",
        "     ИСХОДНЫЕ ДАННЫЕ:",
        "",
        "        " + title,
    ] + input_lines + [
        "",
        "     РЕЗУЛЬТАТЫ РАСЧЕТОВ:",
        "",
        "       ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз............... " + nadm,
        "                                     дБ............... " + db,
        "",
        "     " + "─" * 63,
    ]


FM_UNMATCHED = file_report("ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ", [
    "       ЭДС В АНТЕННЕ Еа [мкВ] .................................      5.000",
    "       Pc [пВт] ................................................      1.000",
    "       ШУМОВАЯ ПОЛОСА [КГц] ....................................    181.193",
    "       ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ..........     10.000",
    "       ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
    "       ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] ..............................     10.000",
    "       ИНДЕКС МОДУЛЯЦИИ М    ...................................      5.000",
], "    34.123", "    15.331")

# КТ368А at 12 MHz: G11 = 4.1075 mS; rho = 132.63 ohm, de = 0.012448,
# re = 1.6509 ohm; Bn = 7700 Hz; Nadm = 7.7821 (8.9109 dB).
AM_MAGNETIC = file_report("АМ РПрУ С МАГНИТНОЙ АНТЕННОЙ", [
    "       НАПРЯЖЕННОСТЬ ПОЛЯ Еа [мкВ/М] ...........................   200.000",
    "       ДЕЙСТВУЮЩАЯ ВЫСОТА  АНТЕННЫ Нd [M] ......................      0.020",
    "       ШУМОВАЯ ПОЛОСА [КГц] ....................................      7.700",
    "       ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ..........  10000.000",
    "       ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
    "       КОЭФФИЦИЕНТ ВКЛЮЧЕНИЯ СО СТОРОНЫ ТРАНЗИСТОРА N ..........      0.100",
    "       СОБСТВЕННОЕ ЗАТУХАНИЕ КОНТУРА d0 [раз] ..................      0.007",
    "       ЕМКОСТЬ КОНТУРА Cк [пФ] .................................    100.000",
    "       РАБОЧАЯ ЧАСТОТА f [МГц] .................................     12.000",
], "     7.782", "     8.911")


@h.for_each_terminal("AllowableNoise")
class AllowableNoiseTests(h.ProgramTests):
    def read(self, s, name):
        with open(os.path.join(s.workdir, name), "rb") as f:
            return f.read()

    def choose(self, s, title, position):
        """A choice list: Down to the position, Enter."""
        s.wait_for(title)
        for _ in range(position - 1):
            s.keys("Down")
        s.keys("Enter")

    def start(self, s, antenna, modulation, title):
        """From the main menu to the input window of a receiver case."""
        s.choose_menu_item(3)
        s.wait_for("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА", "ТИП АНТЕННЫ", "НЕ СОГЛАСОВАННАЯ",
                   "МАГНИТНАЯ")
        self.choose(s, "ТИП АНТЕННЫ", antenna)
        s.wait_for("ВИД МОДУЛЯЦИИ", absent=("ТИП АНТЕННЫ",))
        self.choose(s, "ВИД МОДУЛЯЦИИ", modulation)
        return s.wait_for(FORM_TITLE, title)

    def read_report(self, s, *texts):
        s.wait_for(PAGER_TITLE, "РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА", *texts)
        self.assertTrue(os.path.exists(os.path.join(s.workdir, "work.tmp")))
        s.keys("Escape")
        s.wait_for_menu(highlighted=1)

    def test_unmatched_then_magnetic_antenna(self):
        with self.session() as s:
            shutil.copy(os.path.join(SOURCE_DIR, "data", "tavik_b.dat"), s.workdir)
            s.to_main_menu()

            # FM receiver, unmatched antenna: every field at its default.
            form = self.start(s, 1, 1, "ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ")
            self.assertIn("ЭДС в антенне Еа [мкВ]", form.row(11))
            for _ in range(5):
                s.keys("Enter")
            s.wait_until(lambda sc: "КЛАВИШУ <ПРОБЕЛ>" in sc and "25.000" in sc.row(15),
                         "the last field accepted", colours=False)
            s.keys("Space")
            self.read_report(s, "ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ", "34.123", "15.331")
            self.assertEqual(self.read(s, "Noname.res"), cp866(crlf(HEADER + FM_UNMATCHED)))

            # AM receiver, magnetic antenna, 12 MHz; the rest at the defaults.
            self.start(s, 3, 2, "АМ РПрУ С МАГНИТНОЙ АНТЕННОЙ")
            s.type("12")
            s.keys("Enter")
            for _ in range(7):
                s.keys("Enter")
            s.wait_until(lambda sc: "КЛАВИЩУ <ПРОБЕЛ>" in sc and "100.000" in sc.row(18),
                         "the last field accepted", colours=False)
            s.keys("Space")
            self.choose(s, "ТИП ТРАНЗИСТОРА", 1)
            s.wait_for("РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ", absent=("ТИП ТРАНЗИСТОРА",))
            s.keys("Enter")  # keeps the 12 MHz of the form
            s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "12.000" in sc.row(9),
                         "the frequency accepted", colours=False)
            s.keys("Space")
            s.wait_for("ВЫБОР ТРАНЗИСТОРА", "КТ368А", colours=True)
            s.move_to_catalogue_line("КТ368А")
            s.keys("Enter")
            self.read_report(s, "АМ РПрУ С МАГНИТНОЙ АНТЕННОЙ", "12.000", "7.782")

            self.assertEqual(self.read(s, "Noname.res"),
                             cp866(crlf(HEADER + FM_UNMATCHED + AM_MAGNETIC)))
            self.assertFalse(os.path.exists(os.path.join(s.workdir, "work.tmp")))

            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
