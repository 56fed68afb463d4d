"""End to end: the preselector filter entry with every default, in tmux.  The
results file holds the file version of the report byte for byte, and holds it
already while the report is shown in the pager; work.tmp is gone afterwards.

Run: /usr/bin/python3 tests/e2e/test_filter.py <tavik binary> <source dir>
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None

FILTER_ITEM = 5
RESULTS = "Noname.res"


cp866 = h.cp866


crlf = h.crlf


HEADER = ("      ВАШЕ ИМЯ     : Неизвестный", "      ГРУППА       : Неизвестная", "",
          "      " + "─" * 34, "")

# The file version of the filter report with every default: 22 table rows from
# 9000 to 11100 kHz, six one-blank lines before the chart, full scale 15.3 dB.
FILE_VERSION = (
    '',
    '        РАСЧЕТ ФИЛЬТРА ',
    '',
    '        ИСХОДНЫЕ ДАННЫЕ:',
    '',
    '           ЧАСТОТА СИГНАЛА Fс [кГц] ......................  10000.000',
    '           ОРИЕНТИРОВОЧНАЯ ПОЛОСА ПРОПУСКАНИЯ F_п [кГц] ..    869.249',
    '           РАССТРОЙКА ПО ПОБОЧНОМУ КАНАЛУ ................   7000.000',
    '           ТРЕБ. СЕЛЕК-ТЬ ПО ПОБОЧНОМУ КАНАЛУ S_с.к [дБ] .     32.000',
    '           ОСЛАБЛЕНИЕ НА ГРАНИЦЕ П.П. S(П) [дБ] ....... ..      3.000',
    '           ЭКВИВАЛЕНТНОЕ ЗАТУХАНИЕ КОНТУРА D ...... ......      0.087',
    '           МАКСИМАЛЬНОЕ ЧИСЛО КОНТУРОВ N_max .............          2',
    '           НАЧАЛЬНОЕ ЗНАЧЕНИЕ ЧАСТОТЫ F_нач [кГц] ........  9.0E+0003',
    '           КОНЕЧНОЕ  ЗНАЧЕНИЕ ЧАСТОТЫ F_кон [кГц] ........  1.1E+0004',
    '           ШАГ ИЗМЕНЕНИЯ ЧАСТОТЫ F_ш [кГц] ...............    100.000',
    '',
    '        РЕЗУЛЬТАТЫ РАСЧЕТА:',
    '',
    '           НИЖНЯЯ ЧАСТОТА СРЕЗА, кГц .....................   9321.986',
    '           ВЕРХНЯЯ ЧАСТОТА СРЕЗА, кГц ....................  10678.014',
    '           ОСЛАБЛЕНИЕ СИГНАЛА НА ГРАНИЦЕ ПОЛОСЫ, дБ ......      2.874',
    '           ОСЛАБЛЕНИЕ СИГНАЛА НА F ПАРАЗИТНОГО КАНАЛА, дБ.     39.864',
    '           ЧИСЛО ЗВЕНЬЕВ ФИЛЬТРА N .......................          3',
    '           ОБЩЕЕ ВНОСИМОЕ ЗАТУХАНИЕ НА ЧАСТОТЕ F(П), дБ ..     15.741',
    '           КОЭФФИЦИЕНТ ПЕРЕДАЧИ К(П.Ф.) ..................      0.163',
    '           НОРМИРОВАННЫЕ:      ИНДУКИВНОСТЬ L2  TL2, мс ..  1.1E-0006',
    '                               ЕМКОСТЬ  С1      TC1, мс ..  1.6E-0005',
    '                               ЕМКОСТЬ  С2      TC2, мс ..  2.0E-0004',
    '           ВОЛНОВОЕ СОПРОТИВЛЕНИЕ [кОм]                         0.842',
    '',
    '         ТАБЛИЦА ЗНАЧЕНИЙ ДЛЯ ПОСТРОЕНИЯ ГРАФИКА ',
    '',
    '            f, кГц          Se, дБ',
    '             9000.000          15.321',
    '             9100.000          12.717',
    '             9200.000          10.151',
    '             9300.000           7.733',
    '             9400.000           5.592',
    '             9500.000           3.819',
    '             9600.000           2.439',
    '             9700.000           1.421',
    '             9800.000           0.702',
    '             9900.000           0.241',
    '            10000.000           0.000',
    '            10100.000          -0.040',
    '            10200.000           0.112',
    '            10300.000           0.484',
    '            10400.000           1.077',
    '            10500.000           1.915',
    '            10600.000           3.003',
    '            10700.000           4.316',
    '            10800.000           5.796',
    '            10900.000           7.365',
    '            11000.000           8.956',
    '            11100.000          10.504',
    ' ',
    ' ',
    ' ',
    ' ',
    ' ',
    ' ',
    '            ВЕРТИКАЛЬНАЯ ОСЬ - ЧАСТОТА [МГц]',
    '            ГОРИЗОНТАЛЬНАЯ ОСЬ - СЕЛЕКТИВНОСТЬ [дБ]',
    '                      0                  7.7                15.3',
    '                      +---------+---------+---------+---------+',
    '                9.000 |                                       *',
    '                9.049 |                                    *',
    '                9.098 |                                *',
    '                9.146 |                             *',
    '                9.195 |                          *',
    '                9.244 |                       *',
    '                9.293 |                    *',
    '                9.341 |                 *',
    '                9.390 |              *',
    '                9.439 |            *',
    '                9.488 |         *',
    '                9.537 |        *',
    '                9.585 |      *',
    '                9.634 |    *',
    '                9.683 |   *',
    '                9.732 |  *',
    '                9.780 | *',
    '                9.829 |*',
    '                9.878 |*',
    '                9.927 |*',
    '                9.976 |*',
    '               10.024 |*',
    '               10.073 |*',
    '               10.122 |*',
    '               10.171 |*',
    '               10.220 |*',
    '               10.268 |*',
    '               10.317 |*',
    '               10.366 | *',
    '               10.415 |  *',
    '               10.463 |   *',
    '               10.512 |    *',
    '               10.561 |      *',
    '               10.610 |       *',
    '               10.659 |         *',
    '               10.707 |           *',
    '               10.756 |            *',
    '               10.805 |              *',
    '               10.854 |                *',
    '               10.902 |                  *',
    '               10.951 |                    *',
    '',
    '        ───────────────────────────────────────────────────────────────',
)


class FilterTests(unittest.TestCase):
    def read(self, s, name):
        with open(os.path.join(s.workdir, name), "rb") as f:
            return f.read()

    def exists(self, s, name):
        return os.path.exists(os.path.join(s.workdir, name))

    def test_defaults_report_is_in_the_results_file_before_the_pager_is_left(self):
        with h.TmuxSession(BINARY) as s:
            s.to_main_menu()
            s.choose_menu_item(FILTER_ITEM)

            s.wait_for("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УРЧ",
                       "Рабочая частота [кГц]", "Расчет фильтра")
            for _ in range(7):
                s.keys("Enter")
            damping = s.wait_for("Эквивалентное затухание контуров d_e =  8.692E-0002",
                                 "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ", colours=True)
            column = damping.row(19).index("Эквивалентное") + 1
            self.assertTrue(damping.has_colours(column, 19, 13, h.RED, h.LIGHT_GREY))
            s.keys("Space")

            s.wait_for("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УВЧ", "Внимание!",
                       "Шаг изменения частоты F_ш [кГц]")
            for _ in range(8):
                s.keys("Enter")
            form = s.wait_for("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ", "    100.000")
            self.assertEqual(form.text(64, 16, 10), "         2")  # N_max, column 62 of the form
            self.assertEqual(self.read(s, RESULTS), cp866(crlf(HEADER)))
            s.keys("Space")

            s.wait_for("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА", "РАСЧЕТ ФИЛЬТРА (Esc построение графика)")
            expected = cp866(crlf(HEADER) + crlf(FILE_VERSION))
            self.assertEqual(self.read(s, RESULTS), expected)
            self.assertTrue(self.exists(s, "work.tmp"))

            s.keys("Escape")
            s.wait_for("Noname.pcx")  # the plot, until Space
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            self.assertFalse(self.exists(s, "work.tmp"))
            self.assertEqual(self.read(s, RESULTS), expected)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
