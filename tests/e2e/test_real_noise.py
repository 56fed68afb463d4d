"""End to end: " Реальный коэфф. шума " for a bipolar input stage -- typed
couplings, working frequency and operating current, the shipped catalogue's
КТ368А; the pager shows the report, and the results file then holds its file
version byte for byte (CP866 made by iconv, CR LF) and work.tmp is gone.

The expected figures were worked out by hand from the stage's formulas in
double precision (they agree with the program to every written digit):
r_b = 26.47 ohm, g11 = 2.591e-3 S, G_opt = 7.978e-3 S, K0 = 1.620, Koc = 1.908,
K1 = 1.595, M1 = 0.447, K3 = 1.973, M3 = 0.255.

Run: /usr/bin/python3 tests/e2e/test_real_noise.py <tavik binary> <source dir>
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
LIST_HEADER = " Транз.   тип   h21   f_гр  t_k   C_k   w  I_k"


cp866 = h.cp866


crlf = h.crlf


HEADER = h.DEFAULT_HEADER


def figures(K0, K1, N1, M1, K3, N3, M3):
    """The three modes of the bipolar report, file version."""
    i = " " * 8
    return [
        i + "КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = " + K0,
        i + "─" * 56,
        i + "КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 = " + K1,
        i + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 = " + N1,
        i + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 = " + M1,
        i + "─" * 56,
        i + "КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 =      0.000",
        i + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 =      0.000",
        i + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 =      0.000",
        "",
        i + "РЕЖИМ ОПТИМАЛЬНОГО СОГЛАСОВАНИЯ НЕ ОБЕСПЕЧИВАЕТСЯ",
        i + "─" * 56,
        i + "КОЭФ. ШУМА В РЕЖИМЕ СОГЛАСОВАНИЯ ......... K3 = " + K3,
        i + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N3 = " + N3,
        i + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M3 = " + M3,
        "",
    ]


# M 0.2, N 0.5, Gи 0.04 S, Go 1e-5 S (defaults), F 100 MHz, Iк 2 mA with the
# catalogue's КТ368А (its own current 10 mA is only shown).
KT368_STAGE = [
    "",
    "     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА",
    "",
    "     ИСХОДНЫЕ ДАННЫЕ:",
    "      ",
    "        КОЭФФИЦИЕНТ СВЯЗИ ......................... M  =      0.200",
    "        КОЭФФИЦИЕНТ СВЯЗИ ......................... N  =      0.500",
    "        АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи =      0.040",
    "        СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go =  1.0E-0005",
    "        РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc =    100.000",
    "        РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik =      2.000",
    "        ТРАНЗИСТОР:КТ368А   ",
    "           ТИП ТРАНЗИСТОРА:n-p-n ",
    "           КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э ..............    100.000",
    "           ГРАНИЧНАЯ ЧАСТОТА [МГц] .....................    900.000",
    "           ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] .......     15.000",
    "           ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......      1.700",
    "           ТОК КОЛЛЕКТОРА IК [ма] ......................     10.000",
    "           КОЭФФИЦИЕНТ, ХАРАКТЕРИЗУЮЩИЙ ТЕХНОЛОГИЮ ",
    "           ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ....................          3",
    "",
    "     РЕЗУЛЬТАТ РАСЧЕТА: ",
    "",
] + figures(" 1.6E+0000", "     1.595", "     1.000", "     0.447", "     1.973", "     1.000", "     0.255") + [
    "     " + "─" * 65,
    "     УЧЕТ ВЛИЯНИЯ ВНУТРЕННЕЙ ОС В ТРАНЗИСТОРЕ ",
    "",
] + figures(" 3.1E+0000", "     3.044", "     1.000", "     0.447", "     3.764", "     1.000", "     0.255") + [
    "     " + "─" * 59,
]


@h.for_each_terminal("RealNoise")
class RealNoiseTests(h.ProgramTests):
    def read(self, s, name):
        with open(os.path.join(s.workdir, name), "rb") as f:
            return f.read()

    def test_bipolar_stage_with_a_catalogue_transistor(self):
        self.assertEqual(len(KT368_STAGE), 59)
        with self.session() as s:
            for name in ("tavik_b.dat", "tavik_p.dat"):
                shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
            s.to_main_menu()

            s.choose_menu_item(4)
            s.wait_for("ТИП ТРАНЗИСТОРА", " БИПОЛЯРНЫЙ ТРАНЗИСТОР ", "Расчет реального коэффициента шума")
            s.keys("Enter")
            s.wait_for("Для магнитной антенны М=1, заменить Gи на Go, Gо на 0",
                       "КОЭФФИЦИЕНТ СВЯЗИ M [0.02 ..1]", "РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк [ма]")
            for field in ("0.2", "0.5", None, None, "100", "2"):
                s.enter_field(field)
            screen = s.wait_until(lambda sc: "ПРОБЕЛ" in sc.row(25) and "2.000" in sc.row(19),
                                  "the last field accepted", colours=False)
            self.assertEqual(screen.text(60, 9, 11), "      0.200")
            self.assertEqual(screen.text(60, 15, 11), " 1.00E-0005")
            s.keys("Space")
            s.wait_for("ВЫБОР ТРАНЗИСТОРА", LIST_HEADER, "КТ368А", colours=True)
            s.move_to_catalogue_line("КТ368А")
            s.keys("Enter")

            s.wait_for(PAGER_TITLE, "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА",
                       "   ТРАНЗИСТОР:КТ368А", "Gи =  4.0E-0002", "Go =  1.0E-0005")
            self.assertTrue(os.path.exists(os.path.join(s.workdir, "work.tmp")))
            s.keys("Escape")
            s.wait_for_menu(highlighted=1)

            self.assertEqual(self.read(s, "Noname.res"), cp866(crlf(HEADER + KT368_STAGE)))
            self.assertFalse(os.path.exists(os.path.join(s.workdir, "work.tmp")))

            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
