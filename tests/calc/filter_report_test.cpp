/*
 * Holds the printed report of the default design against its full text, line by line, in the
 * screen and the file version. Build feeds the inputs to Calculate and its result to
 * BuildFilterReport, so a wrong figure and a wrong format both show up here. The screen text is
 * the master: the expected file version reuses its table and chart rows with more indent, and the
 * other tests find their lines by its row numbers. Further tests change the frequency grid and
 * check how the table length, the chart and the total line count follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/synthesis.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "support/filter_fixtures.h"
#include "support/report_lines.h"

namespace {

using calc::filter::FilterInputs;
using calc::filter::FilterResult;
using core::Real;
using testing_support::ExpectLines;
using testing_support::Utf8;

// The inputs calculated, and the report of them.
struct Built {
  FilterResult result;
  core::Report report;
};
// The report is made from the stored result, so tests can compare printed lines with the very
// figures behind them.
Built Build(const FilterInputs& in) {
  Built b;
  b.result = calc::filter::Calculate(in);
  b.report = calc::filter::BuildFilterReport(in, b.result);
  return b;
}

// The screen version with all defaults: 22 table rows from 9000 to 11100 kHz,
// the chart's full scale 15.321 dB at 9000 kHz.
const char* const kScreenVersion[] = {
    "",
    "РАСЧЕТ ФИЛЬТРА (Esc построение графика)",
    "",
    "ИСХОДНЫЕ ДАННЫЕ:",
    "",
    "   ЧАСТОТА СИГНАЛА Fс [кГц] ......................  10000.000",
    "   ОРИЕНТИРОВОЧНАЯ ПОЛОСА ПРОПУСКАНИЯ F_п [кГц] ..    869.249",
    "   РАССТРОЙКА ПО ПОБОЧНОМУ КАНАЛУ ................   7000.000",
    "   ТРЕБ. СЕЛЕК-ТЬ ПО ПОБОЧНОМУ КАНАЛУ S_с.к [дБ] .     32.000",
    "   ОСЛАБЛЕНИЕ НА ГРАНИЦЕ П.П. S(П) [дБ] ....... ..      3.000",
    "   ЭКВИВАЛЕНТНОЕ ЗАТУХАНИЕ КОНТУРА D ...... ......      0.087",
    "   МАКСИМАЛЬНОЕ ЧИСЛО КОНТУРОВ N_max .............          2",
    "   НАЧАЛЬНОЕ ЗНАЧЕНИЕ ЧАСТОТЫ F_нач [кГц] ........   9000.000",
    "   КОНЕЧНОЕ  ЗНАЧЕНИЕ ЧАСТОТЫ F_кон [кГц] ........  11000.000",
    "   ШАГ ИЗМЕНЕНИЯ ЧАСТОТЫ F_ш [кГц] ...............    100.000",
    "",
    "РЕЗУЛЬТАТЫ РАСЧЕТА:",
    "",
    "   НИЖНЯЯ ЧАСТОТА СРЕЗА, кГц .....................   9321.986",
    "   ВЕРХНЯЯ ЧАСТОТА СРЕЗА, кГц ....................  10678.014",
    "   ОСЛАБЛЕНИЕ СИГНАЛА НА ГРАНИЦЕ ПОЛОСЫ, дБ ......     2.8737",
    "   ОСЛАБЛЕНИЕ СИГНАЛА НА F ПАРАЗИТНОГО КАНАЛА, дБ.    39.8645",
    "   ЧИСЛО ЗВЕНЬЕВ ФИЛЬТРА N .......................          3",
    "   ОБЩЕЕ ВНОСИМОЕ ЗАТУХАНИЕ НА ЧАСТОТЕ F(П), дБ ..    15.7413",
    "   КОЭФФИЦИЕНТ ПЕРЕДАЧИ К(П.Ф.) ..................     0.1633",
    "   НОРМИРОВАННЫЕ:      ИНДУКИВНОСТЬ L2  TL2, мс ..  1.1E-0006",
    "                       ЕМКОСТЬ  С1      TC1, мс ..  1.6E-0005",
    "                       ЕМКОСТЬ  С2      TC2, мс ..  2.0E-0004",
    "   ВОЛНОВОЕ СОПРОТИВЛЕНИЕ [кОм]                         0.842",
    "",
    "   ТАБЛИЦА ЗНАЧЕНИЙ ДЛЯ ПОСТРОЕНИЯ ГРАФИКА ",
    "",
    "       f, кГц          Se, дБ",
    "     9000.000          15.321",
    "     9100.000          12.717",
    "     9200.000          10.151",
    "     9300.000           7.733",
    "     9400.000           5.592",
    "     9500.000           3.819",
    "     9600.000           2.439",
    "     9700.000           1.421",
    "     9800.000           0.702",
    "     9900.000           0.241",
    "    10000.000           0.000",
    "    10100.000          -0.040",
    "    10200.000           0.112",
    "    10300.000           0.484",
    "    10400.000           1.077",
    "    10500.000           1.915",
    "    10600.000           3.003",
    "    10700.000           4.316",
    "    10800.000           5.796",
    "    10900.000           7.365",
    "    11000.000           8.956",
    "    11100.000          10.504",
    " ",
    "   ВЕРТИКАЛЬНАЯ ОСЬ - ЧАСТОТА [МГц]",
    "   ГОРИЗОНТАЛЬНАЯ ОСЬ - СЕЛЕКТИВНОСТЬ [дБ]",
    "             0                  7.7                15.3",
    "             +---------+---------+---------+---------+",
    "       9.000 |                                       *",
    "       9.049 |                                    *",
    "       9.098 |                                *",
    "       9.146 |                             *",
    "       9.195 |                          *",
    "       9.244 |                       *",
    "       9.293 |                    *",
    "       9.341 |                 *",
    "       9.390 |              *",
    "       9.439 |            *",
    "       9.488 |         *",
    "       9.537 |        *",
    "       9.585 |      *",
    "       9.634 |    *",
    "       9.683 |   *",
    "       9.732 |  *",
    "       9.780 | *",
    "       9.829 |*",
    "       9.878 |*",
    "       9.927 |*",
    "       9.976 |*",
    "      10.024 |*",
    "      10.073 |*",
    "      10.122 |*",
    "      10.171 |*",
    "      10.220 |*",
    "      10.268 |*",
    "      10.317 |*",
    "      10.366 | *",
    "      10.415 |  *",
    "      10.463 |   *",
    "      10.512 |    *",
    "      10.561 |      *",
    "      10.610 |       *",
    "      10.659 |         *",
    "      10.707 |           *",
    "      10.756 |            *",
    "      10.805 |              *",
    "      10.854 |                *",
    "      10.902 |                  *",
    "      10.951 |                    *",
    "",
    "───────────────────────────────────────────────────────────────",
};
// This head can't be had by indenting the screen's, since some formats differ: the edge
// attenuation is 2.874 here and 2.8737 on the screen, and the start frequency is 9.0E+0003 instead
// of 9000.000.
const char* const kFileHead[] = {
    "",
    "        РАСЧЕТ ФИЛЬТРА ",
    "",
    "        ИСХОДНЫЕ ДАННЫЕ:",
    "",
    "           ЧАСТОТА СИГНАЛА Fс [кГц] ......................  10000.000",
    "           ОРИЕНТИРОВОЧНАЯ ПОЛОСА ПРОПУСКАНИЯ F_п [кГц] ..    869.249",
    "           РАССТРОЙКА ПО ПОБОЧНОМУ КАНАЛУ ................   7000.000",
    "           ТРЕБ. СЕЛЕК-ТЬ ПО ПОБОЧНОМУ КАНАЛУ S_с.к [дБ] .     32.000",
    "           ОСЛАБЛЕНИЕ НА ГРАНИЦЕ П.П. S(П) [дБ] ....... ..      3.000",
    "           ЭКВИВАЛЕНТНОЕ ЗАТУХАНИЕ КОНТУРА D ...... ......      0.087",
    "           МАКСИМАЛЬНОЕ ЧИСЛО КОНТУРОВ N_max .............          2",
    "           НАЧАЛЬНОЕ ЗНАЧЕНИЕ ЧАСТОТЫ F_нач [кГц] ........  9.0E+0003",
    "           КОНЕЧНОЕ  ЗНАЧЕНИЕ ЧАСТОТЫ F_кон [кГц] ........  1.1E+0004",
    "           ШАГ ИЗМЕНЕНИЯ ЧАСТОТЫ F_ш [кГц] ...............    100.000",
    "",
    "        РЕЗУЛЬТАТЫ РАСЧЕТА:",
    "",
    "           НИЖНЯЯ ЧАСТОТА СРЕЗА, кГц .....................   9321.986",
    "           ВЕРХНЯЯ ЧАСТОТА СРЕЗА, кГц ....................  10678.014",
    "           ОСЛАБЛЕНИЕ СИГНАЛА НА ГРАНИЦЕ ПОЛОСЫ, дБ ......      2.874",
    "           ОСЛАБЛЕНИЕ СИГНАЛА НА F ПАРАЗИТНОГО КАНАЛА, дБ.     39.864",
    "           ЧИСЛО ЗВЕНЬЕВ ФИЛЬТРА N .......................          3",
    "           ОБЩЕЕ ВНОСИМОЕ ЗАТУХАНИЕ НА ЧАСТОТЕ F(П), дБ ..     15.741",
    "           КОЭФФИЦИЕНТ ПЕРЕДАЧИ К(П.Ф.) ..................      0.163",
    "           НОРМИРОВАННЫЕ:      ИНДУКИВНОСТЬ L2  TL2, мс ..  1.1E-0006",
    "                               ЕМКОСТЬ  С1      TC1, мс ..  1.6E-0005",
    "                               ЕМКОСТЬ  С2      TC2, мс ..  2.0E-0004",
    "           ВОЛНОВОЕ СОПРОТИВЛЕНИЕ [кОм]                         0.842",
    "",
    "         ТАБЛИЦА ЗНАЧЕНИЙ ДЛЯ ПОСТРОЕНИЯ ГРАФИКА ",
    "",
    "            f, кГц          Se, дБ",
};

// The file version: the head with its own formats, then the table and chart
// rows of the screen version further indented.
const char* const kFileChartHead[] = {
    " ",
    " ",
    " ",
    " ",
    " ",
    " ",
    "            ВЕРТИКАЛЬНАЯ ОСЬ - ЧАСТОТА [МГц]",
    "            ГОРИЗОНТАЛЬНАЯ ОСЬ - СЕЛЕКТИВНОСТЬ [дБ]",
    "                      0                  7.7                15.3",
    "                      +---------+---------+---------+---------+",
};

// Counted from 0. The lines before it don't depend on the grid, so this index holds for each grid
// tested; whatever follows the table moves with its length.
constexpr std::size_t kTableStart = 33;  // first table row of the screen version
constexpr std::size_t kTableRows = 22;
// Five lines part the table from the chart: a blank, two captions, the scale figures and the axis.
// With the defaults the chart starts at 33 + 22 + 5 = 60.
constexpr std::size_t kChartStart = kTableStart + kTableRows + 5;
// The rows are a 41st of the range apart, so the last one stops a step short of the end: 9 + 40 ·
// 2 / 41 = 10.951 MHz, not 11.
constexpr std::size_t kChartRows = 41;

// The closing rule: 63 box-drawing horizontals.
std::string Rule() {
  // The horizontal takes several bytes in UTF-8, so it is appended as a string; the fill
  // constructor of std::string repeats single chars only.
  std::string rule;
  for (int i = 0; i < 63; ++i) rule += "─";
  return rule;
}

// Put together in the order of the file: own head, indented table rows, own chart head, indented
// chart rows, then a blank and the rule. A change to a table or chart row of the screen text thus
// changes both expectations.
std::vector<std::string> ExpectedFileVersion() {
  std::vector<std::string> out(std::begin(kFileHead), std::end(kFileHead));
  for (std::size_t i = kTableStart; i < kTableStart + kTableRows; ++i)
    out.push_back("        " + std::string(kScreenVersion[i]));  // 3 -> 11 blanks
  out.insert(out.end(), std::begin(kFileChartHead), std::end(kFileChartHead));
  for (std::size_t i = kChartStart; i < kChartStart + kChartRows; ++i)
    out.push_back("         " + std::string(kScreenVersion[i]));  // 5 -> 14 blanks
  out.push_back("");
  out.push_back("        " + Rule());
  return out;
}

// The expected text is UTF-8, so the report lines are converted before they are compared.
TEST(FilterReport, DefaultReportScreenVersion) {
  const auto report = Build(filter_fixtures::DefaultInputs()).report;
  ExpectLines(Utf8(report.screen), std::vector<std::string>(std::begin(kScreenVersion), std::end(kScreenVersion)));
}

TEST(FilterReport, DefaultReportFileVersion) {
  const FilterInputs in = filter_fixtures::DefaultInputs();
  const Built built = Build(in);
  ExpectLines(Utf8(built.report.file), ExpectedFileVersion());
  // The builder that makes the file version alone must give the same lines as the full report,
  // here compared without conversion.
  EXPECT_EQ(calc::filter::BuildFilterFileReport(in, built.result), built.report.file);
}

TEST(FilterReport, ResponseTableHoldsTheGridForThePlot) {
  const auto table = calc::filter::Calculate(filter_fixtures::DefaultInputs()).response.table;
  // Stops the test on a short table, as rows 10 and 11 are read below.
  ASSERT_EQ(table.size(), 22u);
  EXPECT_EQ(table.front().frequency, 9e6L);
  EXPECT_NEAR(table.front().selectivity, 15.321, 5e-4);
  // Ten steps of 100 kHz from 9 MHz land exactly on the signal frequency, where the selectivity is
  // 0 but for rounding.
  EXPECT_EQ(table[10].frequency, 1e7L);
  EXPECT_NEAR(table[10].selectivity, 0, 1e-9);
  EXPECT_EQ(table.back().frequency, 11.1e6L);
  // The lowest point, slightly below the 0 dB of the signal frequency.
  EXPECT_NEAR(table[11].selectivity, -0.040, 5e-4);
}

TEST(FilterReport, LineOfTheImpedanceIsKAtTheSignalFrequency) {
  const Built built = Build(filter_fixtures::DefaultInputs());
  const auto report = Utf8(built.report.screen);
  // Not K of the frequencies of the selectivity lines before it.
  EXPECT_EQ(report[28], "   ВОЛНОВОЕ СОПРОТИВЛЕНИЕ [кОм]                         0.842");
  const calc::filter::FilterDesign& d = built.result.design;
  // K on the spurious channel prints differently, so the check above would notice if the line took
  // its K from there.
  EXPECT_NE(core::FormatReal(calc::filter::Link(d, d.Fsp).K, 10, 3), "     0.842");
}

TEST(TablePointCount, OneMoreThanTheStepsToTheEnd) {
  struct Case {
    Real Fstart_khz, Fend_khz, Fstep_khz;
    long long points;
  };
  const Case cases[] = {
      {9000, 11000, 100, 22},
      {5000, 15000, 100, 102},
      {9000, 9000, 100, 2},
      {9050, 9000, 100, 2},    // Round(-0.5) = 0
      {9150, 9000, 100, 0},    // Round(-1.5) = -2
      {11000, 9000, 100, -18},
      {1, 1e6L, 1, 1000001},
  };
  for (const auto& c : cases)
    EXPECT_EQ(calc::filter::TablePointCount(c.Fstart_khz * 1000, c.Fend_khz * 1000, c.Fstep_khz * 1000), c.points)
        << static_cast<double>(c.Fstart_khz) << " .. " << static_cast<double>(c.Fend_khz);
}

// 10000 / 100 = 100 steps make 102 points, the last at 15100 kHz.
TEST(FilterReport, GridOfMoreThanFiftyPoints) {
  FilterInputs in = filter_fixtures::DefaultInputs();
  in.Fstart = 5000 * 1000.0L;
  in.Fend = 15000 * 1000.0L;
  const Built built = Build(in);
  const auto report = Utf8(built.report.screen);
  ASSERT_EQ(built.result.response.table.size(), 102u);
  EXPECT_EQ(built.result.response.table.back().frequency, 15.1e6L);
  // The default screen has 103 lines, 22 of them table rows; only those are exchanged for the 102
  // new ones.
  ASSERT_EQ(report.size(), 103u - 22 + 102);
  // The first 13 characters are the frequency column, which is enough to tell the row.
  EXPECT_EQ(report[kTableStart].substr(0, 13), "     5000.000");
  EXPECT_EQ(report[kTableStart + 101].substr(0, 13), "    15100.000");
  EXPECT_EQ(report[kTableStart + 102], " ");
}

// The grid asks for 999000 + 2 points; the table is cut at the constant instead of growing to that
// size.
TEST(FilterReport, TableStopsAtItsBound) {
  FilterInputs in = filter_fixtures::DefaultInputs();
  in.Fstart = 1000 * 1000.0L;
  in.Fend = 1e6L * 1000;
  in.Fstep = 1000;
  EXPECT_EQ(calc::filter::Calculate(in).response.table.size(), static_cast<std::size_t>(calc::filter::kMaxTablePoints));
}

// The count here is -18, which must turn into an empty table and not into a huge unsigned size.
// The headings stay, and the chart follows with a negative step.
TEST(FilterReport, EndBelowStartGivesNoTableAndAChartRunningDown) {
  FilterInputs in = filter_fixtures::DefaultInputs();
  in.Fstart = 11000 * 1000.0L;
  in.Fend = 9000 * 1000.0L;
  const Built built = Build(in);
  const auto report = Utf8(built.report.screen);
  EXPECT_TRUE(built.result.response.table.empty());
  ASSERT_EQ(report.size(), 103u - 22);
  EXPECT_EQ(report[kTableStart - 1], "       f, кГц          Se, дБ");
  EXPECT_EQ(report[kTableStart], " ");
  // Full scale from the larger end, 15.321 dB at 9000 kHz.
  EXPECT_EQ(report[kTableStart + 3], "             0                  7.7                15.3");
  // A full scale of 15.321 dB spans 40 columns. At 11000 kHz the selectivity is 8.956 dB, and
  // 8.956 / 15.321 · 40 = 23.4 puts the star in column 23.
  EXPECT_EQ(report[kTableStart + 5], "      11.000 |                      *");
  // Row 40 lies at 11 - 40 · 2 / 41 = 9.049 MHz, the same frequency as the second row of the
  // default chart, so its star stands in the same column.
  EXPECT_EQ(report[kTableStart + 5 + 40], "       9.049 |                                    *");
  EXPECT_EQ(report.back(), std::string(kScreenVersion[std::size(kScreenVersion) - 1]));
}

// Both ends have -0.040 dB, so the full scale is negative. Dividing by it would give a ratio of 1
// and put each star at the far end; they belong in the first column.
TEST(FilterReport, FullScaleNotAboveZeroPutsEveryStarNextToTheAxis) {
  // The whole grid at 10100 kHz, where the selectivity is -0.040 dB.
  FilterInputs in = filter_fixtures::DefaultInputs();
  in.Fstart = 10100 * 1000.0L;
  in.Fend = 10100 * 1000.0L;
  const Built built = Build(in);
  const auto report = Utf8(built.report.screen);
  // Zero steps still give two points, the start and one step beyond.
  ASSERT_EQ(built.result.response.table.size(), 2u);
  const std::size_t chart = kTableStart + 2 + 5;
  // Half of the scale is -0.020 dB, so both labels round to zero but keep their sign.
  EXPECT_EQ(report[chart - 2], "             0                  -0.0                -0.0");
  for (std::size_t k = 0; k < 41; ++k) EXPECT_EQ(report[chart + k], "      10.100 |*") << k;
  EXPECT_EQ(report[chart + 41], "");
}

}  // namespace
