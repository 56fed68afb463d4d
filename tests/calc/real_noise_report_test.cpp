/*
 * Checks the printed noise reports of the bipolar and the field-effect stage, in a screen and a
 * file version. A stage and a transistor go through the Compute function first, and its result is
 * passed with the same two records to the Build function, which returns both texts. Utf8 turns a
 * text into lines, compared as a whole through ExpectLines or singly by index. Rule,
 * BipolarFigures and Join assemble the expected bipolar page from a head, a figure block and a
 * second block with feedback. The expected numbers are formatted strings, so column widths and
 * blanks are under test too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "core/real48.h"
#include "support/transistor_fixtures.h"
#include "support/report_lines.h"

namespace {

using testing_support::ExpectLines;
using testing_support::Utf8;
using core::Real;
using core::StoreReal48;
using K0Status = calc::BipolarNoiseResults::K0Status;

// Values are rounded to Real48 as after entry in a form, so the printed digits come from stored
// numbers. F is kept in Hz while the report prints MHz: 10 is stored as 1e7 and must come back as
// 10.000. I_k can be left out for field-effect stages, whose report has no current line.
calc::RealNoiseInputs Stage(Real M, Real N, Real G_i, Real Go, Real F_MHz, Real I_k = 5) {
  calc::RealNoiseInputs in;
  in.M = StoreReal48(M);
  in.N = StoreReal48(N);
  in.G_i = StoreReal48(G_i);
  in.Go = StoreReal48(Go);
  in.F = StoreReal48(StoreReal48(F_MHz) * 1e6L);
  in.I_k = StoreReal48(I_k);
  return in;
}

using transistor_fixtures::DefaultBipolar;
using transistor_fixtures::DefaultFieldEffect;

// A rule of n box-drawing dashes after indent blanks.
std::string Rule(int indent, int n) {
  // A dash takes three bytes in UTF-8, so it is appended as a string n times; the std::string
  // constructor that repeats one char could not build it. Rule(3, 56) has 59 characters but 3 +
  // 168 = 171 bytes.
  std::string s(static_cast<std::size_t>(indent), ' ');
  for (int i = 0; i < n; ++i) s += "─";
  return s;
}

// The three modes of the bipolar report; indent 3 on the screen, 8 in the file.
std::vector<std::string> BipolarFigures(const std::string& in, const std::string& K0, const char* K1,
                                        const char* N1, const char* M1, const char* K3, const char* N3,
                                        const char* M3) {
  // Valid as a column count because the indent consists of blanks, one byte apiece.
  const int rule_indent = static_cast<int>(in.size());
  // The block has sixteen lines, and the tests below rely on that for their indexes: K0 is its
  // first line, K1 the third and K3 the thirteenth. The K2 group takes no parameters because the
  // bipolar model returns 0 for all three of its figures.
  return {
      in + "КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = " + K0,
      Rule(rule_indent, 56),
      in + "КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 = " + K1,
      in + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 = " + N1,
      in + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 = " + M1,
      Rule(rule_indent, 56),
      in + "КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 =      0.000",
      in + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 =      0.000",
      in + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 =      0.000",
      "",
      in + "РЕЖИМ ОПТИМАЛЬНОГО СОГЛАСОВАНИЯ НЕ ОБЕСПЕЧИВАЕТСЯ",
      Rule(rule_indent, 56),
      in + "КОЭФ. ШУМА В РЕЖИМЕ СОГЛАСОВАНИЯ ......... K3 = " + K3,
      in + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N3 = " + N3,
      in + "ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M3 = " + M3,
      "",
  };
}

// a is taken by value and extended, b by const reference, which lets a braced list of strings
// stand for a few fixed lines.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Bipolar stage and transistor with every default of their forms.
TEST(BipolarNoiseReport, DefaultsLineByLineInBothVersions) {
  const auto in = Stage(0.1, 0.1, 0.04, 1e-5, 10, 5);
  const auto t = DefaultBipolar();
  const auto report = calc::BuildBipolarNoiseReport(in, t, calc::ComputeBipolarNoiseFigures(in, t));

  const std::vector<std::string> screen_head = {
      "",
      "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА",
      "",
      "ИСХОДНЫЕ ДАННЫЕ:",
      "",
      "   КОЭФФИЦИЕНТ СВЯЗИ ......................... M  =      0.100",
      "   КОЭФФИЦИЕНТ СВЯЗИ ......................... N  =      0.100",
      "   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи =  4.0E-0002",
      "   СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go =  1.0E-0005",
      "   РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc =     10.000",
      "   РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik =      5.000",
      "   ТРАНЗИСТОР:Неизвес. ",
      "       ТИП ТРАНЗИСТОРА:n-p-n",
      "       КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э ..............   100.000",
      "       ГРАНИЧНАЯ ЧАСТОТА [МГц] .....................  1000.000",
      "       ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] .......     5.000",
      "       ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......     5.000",
      "       ТОК КОЛЛЕКТОРА IК [ма] ......................     5.000",
      "       КОЭФФИЦИЕНТ, ХАРАКТЕРИЗУЮЩИЙ ТЕХНОЛОГИЮ ",
      "       ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ....................         1",
      "",
      "РЕЗУЛЬТАТ РАСЧЕТА: ",
      "",
  };
  const std::vector<std::string> file_head = {
      "",
      "     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА",
      "",
      "     ИСХОДНЫЕ ДАННЫЕ:",
      "      ",
      "        КОЭФФИЦИЕНТ СВЯЗИ ......................... M  =      0.100",
      "        КОЭФФИЦИЕНТ СВЯЗИ ......................... N  =      0.100",
      "        АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи =      0.040",
      "        СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go =  1.0E-0005",
      "        РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc =     10.000",
      "        РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik =      5.000",
      "        ТРАНЗИСТОР:Неизвес. ",
      "           ТИП ТРАНЗИСТОРА:n-p-n",
      "           КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э ..............    100.000",
      "           ГРАНИЧНАЯ ЧАСТОТА [МГц] .....................   1000.000",
      "           ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] .......      5.000",
      "           ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......      5.000",
      "           ТОК КОЛЛЕКТОРА IК [ма] ......................      5.000",
      "           КОЭФФИЦИЕНТ, ХАРАКТЕРИЗУЮЩИЙ ТЕХНОЛОГИЮ ",
      "           ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ....................          1",
      "",
      "     РЕЗУЛЬТАТ РАСЧЕТА: ",
      "",
  };
  // K0 = 1.215714 and K0 * Koc = 1.217051 both show as 1.2 in exponent form;
  // K1 * Koc and K3 * Koc round up in the third decimal.
  const auto screen = Join(
      Join(Join(Join(screen_head, BipolarFigures("   ", " 1.2E+0000", "     1.134", "     1.000", "     0.646",
                                                 "     1.534", "     1.000", "     0.222")),
                {Rule(3, 59), "УЧЕТ ВЛИЯНИЯ ВНУТРЕННЕЙ ОС В ТРАНЗИСТОРЕ ", ""}),
           BipolarFigures("   ", " 1.2E+0000", "     1.135", "     1.000", "     0.646", "     1.535",
                          "     1.000", "     0.222")),
      {Rule(0, 59)});
  // Both versions add up to 23 + 16 + 3 + 16 + 1 = 59 lines: head, figures, separator with
  // heading, figures with feedback, closing rule. The rules differ: the file separates the blocks
  // with 65 dashes at indent 5, the screen with 59 at indent 3, and the closing rule is indented
  // in the file alone.
  const auto file = Join(
      Join(Join(Join(file_head, BipolarFigures("        ", " 1.2E+0000", "     1.134", "     1.000", "     0.646",
                                               "     1.534", "     1.000", "     0.222")),
                {Rule(5, 65), "     УЧЕТ ВЛИЯНИЯ ВНУТРЕННЕЙ ОС В ТРАНЗИСТОРЕ ", ""}),
           BipolarFigures("        ", " 1.2E+0000", "     1.135", "     1.000", "     0.646", "     1.535",
                          "     1.000", "     0.222")),
      {Rule(5, 59)});
  ASSERT_EQ(screen.size(), 59u);
  ExpectLines(Utf8(report.screen), screen, "screen");
  ExpectLines(Utf8(report.file), file, "file");
}

// The stage's own current (line 11) and the catalogue's (line 18) are separate;
// the exponent form shows large and small figures in both versions.
TEST(BipolarNoiseReport, TwoCollectorCurrentsAndOtherValues) {
  // The numeric inputs are all different, so a report that swapped two of them would fail. The
  // defaults would hide such a swap, with M equal to N and 5.000 for the time constant, the
  // capacitance and both currents.
  auto t = DefaultBipolar();
  t.name = "KT368A   ";
  t.type = "n-p-n ";
  t.h21 = StoreReal48(150);
  // The record holds Hz, seconds and farads, the report MHz, ps and pF: 9e8 prints as 900.000,
  // 15e-12 as 15.000 and 1.7e-12 as 1.700.
  t.f_gr = StoreReal48(9e8L);
  t.t_k = StoreReal48(15e-12L);
  t.C_k = StoreReal48(1.7e-12L);
  t.I_k = StoreReal48(10);
  t.w = 2;
  const auto in = Stage(0.5, 0.25, 0.02, 2.5e-4, 100, 2.5);
  const auto r = calc::ComputeBipolarNoiseFigures(in, t);
  const auto report = calc::BuildBipolarNoiseReport(in, t, r);
  const auto screen = Utf8(report.screen);
  const auto file = Utf8(report.file);
  const struct {
    int line;
    const char* screen;
    const char* file;
  } cases[] = {
      {6, "   КОЭФФИЦИЕНТ СВЯЗИ ......................... M  =      0.500",
       "        КОЭФФИЦИЕНТ СВЯЗИ ......................... M  =      0.500"},
      {7, "   КОЭФФИЦИЕНТ СВЯЗИ ......................... N  =      0.250",
       "        КОЭФФИЦИЕНТ СВЯЗИ ......................... N  =      0.250"},
      {8, "   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи =  2.0E-0002",
       "        АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи =      0.020"},
      {9, "   СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go =  2.5E-0004",
       "        СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go =  2.5E-0004"},
      {10, "   РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc =    100.000",
       "        РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc =    100.000"},
      {11, "   РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik =      2.500",
       "        РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik =      2.500"},
      {12, "   ТРАНЗИСТОР:KT368A   ", "        ТРАНЗИСТОР:KT368A   "},
      {13, "       ТИП ТРАНЗИСТОРА:n-p-n ", "           ТИП ТРАНЗИСТОРА:n-p-n "},
      {14, "       КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э ..............   150.000",
       "           КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э ..............    150.000"},
      {15, "       ГРАНИЧНАЯ ЧАСТОТА [МГц] .....................   900.000",
       "           ГРАНИЧНАЯ ЧАСТОТА [МГц] .....................    900.000"},
      {16, "       ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] .......    15.000",
       "           ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] .......     15.000"},
      {17, "       ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......     1.700",
       "           ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......      1.700"},
      {18, "       ТОК КОЛЛЕКТОРА IК [ма] ......................    10.000",
       "           ТОК КОЛЛЕКТОРА IК [ма] ......................     10.000"},
      {20, "       ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ....................         2",
       "           ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ....................          2"},
  };
  // The indexes below run up to 56, so the sizes are asserted and not merely expected; a shorter
  // report would otherwise be read past its end.
  ASSERT_EQ(screen.size(), 59u);
  ASSERT_EQ(file.size(), 59u);
  for (const auto& c : cases) {
    EXPECT_EQ(screen[c.line - 1], c.screen) << "line " << c.line;
    EXPECT_EQ(file[c.line - 1], c.file) << "line " << c.line;
  }
  // The feedback block is the result block multiplied by Koc, couplings as they are.
  ASSERT_TRUE(r.impossible.empty());
  // With Koc equal to 1 the two blocks would be alike, and the checks on the second could not tell
  // whether the factor was applied.
  ASSERT_GT(r.Koc, 1);
  const std::string K0 = core::Cp866ToUtf8(core::FormatReal(r.K0, 10));
  const std::string K0_feedback = core::Cp866ToUtf8(core::FormatReal(r.K0 * r.Koc, 10));
  EXPECT_TRUE(screen[23].ends_with("К0 = " + K0));
  EXPECT_TRUE(screen[42].ends_with("К0 = " + K0_feedback));
  EXPECT_TRUE(screen[25].ends_with("K1 = " + core::FormatReal(r.K1, 10, 3)));
  EXPECT_TRUE(screen[44].ends_with("K1 = " + core::FormatReal(r.K1 * r.Koc, 10, 3)));
  EXPECT_TRUE(screen[35].ends_with("K3 = " + core::FormatReal(r.K3, 10, 3)));
  // The product is formed from the full values and rounded last. For the default stage K3 * Koc =
  // 1.533633 * 1.0011 = 1.535320 prints as 1.535, whereas the printed 1.534 times 1.0011 would
  // give 1.536.
  EXPECT_TRUE(screen[54].ends_with("K3 = " + core::FormatReal(r.K3 * r.Koc, 10, 3)));
  for (int line : {27, 28, 37, 38}) EXPECT_EQ(screen[line - 1], screen[line + 18]) << line;
  for (int line : {27, 28, 37, 38}) EXPECT_EQ(file[line - 1], file[line + 18]) << line;
}

// Without a source, or with one too weak to count, K0 is stated in words in
// both blocks; the other figures are still there.
TEST(BipolarNoiseReport, K0InWordsWhenItHasNoValue) {
  // The rows reach their states through G1 = M^2 * G_i / N^2: it is 0 from the start, or 4e-42,
  // which rounds to 0, or 4e-39, which is stored but drives K0 past the largest Real48. That
  // largest value is the limit named in the third text.
  const struct {
    const char* name;
    calc::RealNoiseInputs in;
    K0Status status;
    const char* text;
  } cases[] = {
      {"no source", Stage(0.1, 0.1, 0, 1e-5, 10), K0Status::kNoSource, "НЕ ОПРЕДЕЛЕН ПРИ Gи = 0"},
      {"source rounds away", Stage(0.02, 1, 1e-38, 1e-5, 10), K0Status::kSourceTooWeak,
       "НЕ ОПРЕДЕЛЕН: Gи СЛИШКОМ МАЛА"},
      {"beyond range", Stage(0.02, 1, 1e-35, 1000, 10), K0Status::kBeyondRange, "БОЛЕЕ 1.7E+0038"},
  };
  for (const auto& c : cases) {
    const auto r = calc::ComputeBipolarNoiseFigures(c.in, DefaultBipolar());
    // Asserted first, so that a wrong text below points to the report and not to the model.
    ASSERT_EQ(r.K0_status, c.status) << c.name;
    const auto report = calc::BuildBipolarNoiseReport(c.in, DefaultBipolar(), r);
    const auto screen = Utf8(report.screen);
    const auto file = Utf8(report.file);
    // These lines hold K0 in the plain and in the feedback block. The second must repeat the
    // words, because K0 is 0 in these states and 0 * Koc would print as if it were a figure.
    for (int line : {24, 43}) {
      EXPECT_EQ(screen[line - 1], std::string("   КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = ") + c.text)
          << c.name << " " << line;
      EXPECT_EQ(file[line - 1], std::string("        КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = ") + c.text)
          << c.name << " " << line;
    }
  }
  const auto in = Stage(0.1, 0.1, 0, 1e-5, 10);
  const auto screen =
      Utf8(calc::BuildBipolarNoiseReport(in, DefaultBipolar(), calc::ComputeBipolarNoiseFigures(in, DefaultBipolar()))
               .screen);
  EXPECT_EQ(screen[7], "   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи =  0.0E+0000");
  EXPECT_EQ(screen[25], "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 =      1.134");
  EXPECT_EQ(screen[26], "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 =      0.000");
  EXPECT_EQ(screen[27], "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 =      1.000");
  EXPECT_EQ(screen[35], "   КОЭФ. ШУМА В РЕЖИМЕ СОГЛАСОВАНИЯ ......... K3 =      1.534");
  EXPECT_EQ(screen[36], "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N3 =      0.000");
  EXPECT_EQ(screen[37], "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M3 =      1.000");
}

// The field-effect page has one figure block and no feedback part, which gives 33 lines. K2 is a
// computed mode here, with less noise than K1: 1.216 against 2.038. In both versions the first
// inner rule has 58 dashes and the second 59.
TEST(FieldEffectNoiseReport, DefaultsLineByLineInBothVersions) {
  const auto in = Stage(0.1, 0.5, 0.04, 1e-5, 10);
  const auto t = DefaultFieldEffect();
  const auto report = calc::BuildFieldEffectNoiseReport(in, t, calc::ComputeFieldEffectNoiseFigures(in, t));
  // K0 = 1.394847 is written in exponent form in both versions.
  const std::vector<std::string> screen = {
      "",
      "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ ПОЛЕВОГО ТРАНЗИСТОРА",
      "",
      "ИСХОДНЫЕ ДАННЫЕ:",
      "",
      "   КОЭФФИЦИЕНТ СВЯЗИ ........................ M  =      0.100",
      "   КОЭФФИЦИЕНТ СВЯЗИ ........................ N  =      0.500",
      "   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ..... Gи =  4.0E-0002",
      "   СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ. Go =  1.0E-0005",
      "   РАБОЧАЯ ЧАСТОТА  F, МГЦ .................. F  =     10.000",
      "   ТРАНЗИСТОР:Неизвестн",
      "      ТИП ТРАНЗИСТОРА:n-тип",
      "      СОПРОТИВЛЕНИЕ ЗАТВОР-ИСТОК R_зи, Ом ........  1.0E+0008",
      "      СОПРОТИВЛЕНИЕ СТОК-ИСТОК R_си, Ом ..........  1.0E+0005",
      "      ПРОХОДНОЕ СОПРОТИВЛЕНИЕ R_и, Ом ............     40.000",
      "      ВЫХОДНАЯ ЕМКОСТЬ С_cи, пФ  .................      2.000",
      "      ВХОДНАЯ ЕМКОСТЬ С_зи, пФ ...................      5.000",
      "      ПРОХОДНАЯ ЕМКОСТЬ С_зс, пФ .................      1.000",
      "      КРУТИЗНА ХАРАКТЕРИСТИКИ S, ма/В ............      4.000",
      "",
      "РЕЗУЛЬТАТ РАСЧЕТА РЕАЛЬНОГО КОЭФ. ШУМА ВХОДНЫХ ЦЕПЕЙ",
      "",
      "   КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 =  1.4E+0000",
      Rule(3, 58),
      "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 =      2.038",
      "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 =      1.000",
      "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 =      0.033",
      Rule(3, 59),
      "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 =      1.216",
      "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 =      1.000",
      "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 =      0.106",
      "",
      Rule(0, 65),
  };
  // The file margins are 5 for headings, 7 for the figures and 10 for the transistor data, against
  // 0, 3 and 6 on the screen. The resistances of 1e8 and 1e5 ohms use the exponent form in both
  // versions, while 40 ohms prints as 40.000. The fifth line is empty here, unlike in the bipolar
  // file version.
  const std::vector<std::string> file = {
      "",
      "     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ ПОЛЕВОГО ТРАНЗИСТОРА",
      "",
      "     ИСХОДНЫЕ ДАННЫЕ:",
      "",
      "       КОЭФФИЦИЕНТ СВЯЗИ ........................ M  =      0.100",
      "       КОЭФФИЦИЕНТ СВЯЗИ ........................ N  =      0.500",
      "       АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ..... Gи =      0.040",
      "       СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ. Go =  1.0E-0005",
      "       РАБОЧАЯ ЧАСТОТА  F, МГЦ .................. F  =     10.000",
      "       ТРАНЗИСТОР:Неизвестн",
      "          ТИП ТРАНЗИСТОРА:n-тип",
      "          СОПРОТИВЛЕНИЕ ЗАТВОР-ИСТОК R_зи, Ом ........  1.0E+0008",
      "          СОПРОТИВЛЕНИЕ СТОК-ИСТОК R_си, Ом ..........  1.0E+0005",
      "          ПРОХОДНОЕ СОПРОТИВЛЕНИЕ R_и, Ом ............     40.000",
      "          ВЫХОДНАЯ ЕМКОСТЬ С_cи, пФ  .................      2.000",
      "          ВХОДНАЯ ЕМКОСТЬ С_зи, пФ ...................      5.000",
      "          ПРОХОДНАЯ ЕМКОСТЬ С_зс, пФ .................      1.000",
      "          КРУТИЗНА ХАРАКТЕРИСТИКИ S, ма/В ............      4.000",
      "",
      "     РЕЗУЛЬТАТ РАСЧЕТА РЕАЛЬНОГО КОЭФ. ШУМА ВХОДНЫХ ЦЕПЕЙ",
      "",
      "       КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 =  1.4E+0000",
      Rule(7, 58),
      "       КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 =      2.038",
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 =      1.000",
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 =      0.033",
      Rule(7, 59),
      "       КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 =      1.216",
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 =      1.000",
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 =      0.106",
      "",
      Rule(5, 65),
  };
  ASSERT_EQ(screen.size(), 33u);
  ExpectLines(Utf8(report.screen), screen, "screen");
  ExpectLines(Utf8(report.file), file, "file");
}

// Go = 1e-5 S and other small conductances: exponent form on the screen, 3
// decimals in the file -- or the screen's exponent form where 3 decimals
// would show them as 0.000.
TEST(FieldEffectNoiseReport, SmallConductancesInBothVersions) {
  // 0.0009765625 is 2^-10, which a Real48 holds exactly, so storage error cannot tip the rounding:
  // it reads 0.001 with three decimals and 9.8E-0004 with two digits. At the other end 1000 still
  // fits the ten columns as 1000.000 in the file, while the screen keeps 1.0E+0003.
  const struct {
    Real G_i, Go;
    const char *screen_G_i, *file_G_i, *screen_Go, *file_Go;
  } cases[] = {
      {1e-8L, 1e-9L, " 1.0E-0008", " 1.0E-0008", " 1.0E-0009", " 1.0E-0009"},
      {1000, 0.0009765625L, " 1.0E+0003", "  1000.000", " 9.8E-0004", "     0.001"},
  };
  for (const auto& c : cases) {
    const auto in = Stage(0.1, 0.5, c.G_i, c.Go, 10);
    const auto t = DefaultFieldEffect();
    const auto report = calc::BuildFieldEffectNoiseReport(in, t, calc::ComputeFieldEffectNoiseFigures(in, t));
    const auto screen = Utf8(report.screen);
    const auto file = Utf8(report.file);
    // Indexes 7 and 8 are the lines for Gи and Go; the expected numbers are ten columns wide,
    // leading blanks included.
    EXPECT_EQ(screen[7], std::string("   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ..... Gи = ") + c.screen_G_i);
    EXPECT_EQ(file[7], std::string("       АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ..... Gи = ") + c.file_G_i);
    EXPECT_EQ(screen[8], std::string("   СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ. Go = ") + c.screen_Go);
    EXPECT_EQ(file[8], std::string("       СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ. Go = ") + c.file_Go);
  }
}

}  // namespace
