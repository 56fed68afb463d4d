/*
 * Drives the noise figure dialogue with scripted keys and checks the results file byte for byte
 * along with chosen screens. Each test sets up a Workplace, then its keys pick the transistor
 * kind, fill the form and pick a line of the transistor list. The expected bytes come from calling
 * the model and the report builder directly on inputs made by Stage, so the tests judge what the
 * dialogue collects and passes on, not the formulas. Screens are recorded one for each wait for a
 * key, which is why their indexes follow from the key script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "catalogue/catalogue_file.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "core/text_file.h"
#include "dialogue/real_noise_dialogue.h"
#include "shell/report.h"
#include "support/report_lines.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using core::Real;
using core::StoreReal48;

// What the results file holds before a run. A report has to follow it, so a successful run leaves
// this text plus the report and a refused one leaves exactly this text.
const char* const kHeader = "      HEADER\r\n\r\n";
// Used twice: as the first catalogue line and, parsed again in the tests, as the transistor behind
// the expected report.
const char* const kBipolarLine = "КТ368А   n-p-n  100    900   15   1.7   3  10";
const char* const kFieldEffectLine = "КП303Е   n-тип     1E10     1E5    40     2     6     2     4";

// A working folder with small catalogues and a results file holding its header.
struct Workplace {
  TempDir dir;
  Workplace() {
    // The order matters to the key scripts: Enter alone takes the good line, one Down the line
    // whose C_k is 0, two Downs the entry for a new transistor.
    dir.Write("tavik_b.dat", CatalogueBytes({
                                 kBipolarLine,
                                 "КТ000    n-p-n  100    900   15     0   3  10",
                                 "Ввод нового транзистора",
                             }));
    // Same order as above; here the middle line has 0 in its last column, S, where the good line
    // has 4.
    dir.Write("tavik_p.dat", CatalogueBytes({
                                 kFieldEffectLine,
                                 "КП000    n-тип     1E10     1E5    40     2     6     2     0",
                                 "Ввод нового транзистора",
                             }));
    dir.Write("test.res", kHeader);
    // This name is kept outside the Workplace, so each new one sets it again.
    shell::Run().ReportFileName = "test.res";
  }
};

// Builds the inputs a form should produce, rounded to Real48 so that the report can match to the
// last digit. I_k stays 0 for field-effect stages, whose form has no current field.
calc::RealNoiseInputs Stage(Real M, Real N, Real G_i, Real Go, Real F_MHz, Real I_k = 0) {
  calc::RealNoiseInputs in;
  in.M = StoreReal48(M);
  in.N = StoreReal48(N);
  in.G_i = StoreReal48(G_i);
  in.Go = StoreReal48(Go);
  // Rounded twice, first the MHz and then the product in Hz: 10 becomes 1e7. For a value with no
  // exact binary form, such as 0.01, a single rounding at the end could give different last bits.
  in.F = StoreReal48(StoreReal48(F_MHz) * 1e6L);
  in.I_k = StoreReal48(I_k);
  return in;
}

// Takes the file version of the report; the screen version that the same builder returns is not
// what gets appended.
std::string BipolarFileVersion(const calc::RealNoiseInputs& in, const catalogue::BipolarTransistor& t) {
  return ReportBytes(calc::BuildBipolarNoiseReport(in, t, calc::ComputeBipolarNoiseFigures(in, t)).file);
}

std::string FieldEffectFileVersion(const calc::RealNoiseInputs& in, const catalogue::FieldEffectTransistor& t) {
  return ReportBytes(calc::BuildFieldEffectNoiseReport(in, t, calc::ComputeFieldEffectNoiseFigures(in, t)).file);
}

// Enter takes the first entry of the kind list, and Down moves to the second. The extra key also
// costs one more recorded screen.
const Keys kBipolar = Enter();
const Keys kFieldEffect = Down() + Enter();

TEST(RealNoiseDialogue, BipolarFormDefaultsWithACatalogueTransistor) {
  Workplace w;
  // Six Enters accept the six defaults, Space confirms the form, Enter takes the first transistor
  // and Esc leaves the pager.
  auto result = RunWithKeys(kBipolar + Enter(6) + Space() + Enter() + Esc(), [] { dialogue::RunRealNoiseFigure(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  const auto t = catalogue::ParseBipolarLine(core::Utf8ToCp866(kBipolarLine));
  // Comparing the whole file also shows that the header survived and that the report was added
  // just once.
  EXPECT_EQ(w.dir.Read("test.res"), kHeader + BipolarFileVersion(Stage(0.1, 0.1, 0.04, 1e-5, 10, 5), t));
  EXPECT_FALSE(w.dir.Exists("work.tmp"));

  // The kind list under the status line, then the form with every default echoed.
  EXPECT_EQ(Row(result.screens[0], 25, 1, 54), "                    Расчет реального коэффициента шума");
  EXPECT_TRUE(Shows(result.screens[0], "ТИП ТРАНЗИСТОРА"));
  // Screen 0 is the kind list, 1 to 6 are the six fields, 7 is the wait for Space and 8 the
  // transistor list.
  const auto& form = result.screens[7];  // the last field done, waiting for Space
  EXPECT_TRUE(Row(result.screens[1], 3).find("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА") != std::string::npos);
  EXPECT_EQ(Row(form, 7, 4, 76), "╔══════   Для магнитной антенны М=1, заменить Gи на Go, Gо на 0  ═══════╗");
  EXPECT_EQ(Row(form, 21, 4, 4), "╚");
  EXPECT_EQ(Row(form, 21, 76, 76), "╝");
  // The fields stand on every second row. Columns 7 to 70 take in the label, its dots and the
  // echoed value, so a shift of one column fails the check.
  const struct {
    int row;
    const char* text;
  } rows[] = {
      {9, "КОЭФФИЦИЕНТ СВЯЗИ M [0.02 ..1] .....................       0.100"},
      {11, "КОЭФФИЦИЕНТ СВЯЗИ N [0.02 ..1] .....................       0.100"},
      {13, "АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА  Gи=1/ra [СИМ]......       0.040"},
      {15, "СОБСТВЕННАЯ АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА Go[СИМ]...  1.00E-0005"},
      {17, "РАБОЧАЯ ЧАСТОТА  F[МГЦ] ............................      10.000"},
      {19, "РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк [ма]......................       5.000"},
  };
  for (const auto& r : rows) EXPECT_EQ(Row(form, r.row, 7, 70), r.text) << r.row;
  EXPECT_TRUE(Row(form, 25).find("ПРОБЕЛ") != std::string::npos);
  // Then the transistor list, and the report in the pager.
  EXPECT_TRUE(Shows(result.screens[8], "КТ368А   n-p-n  100"));
  EXPECT_TRUE(Shows(result.screens.back(), "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА"));
  EXPECT_TRUE(Shows(result.screens.back(), "   ТРАНЗИСТОР:КТ368А"));
}

TEST(RealNoiseDialogue, FieldEffectFormDefaultsWithANewTransistor) {
  Workplace w;
  // Five fields here instead of six, then two Downs to the new-transistor entry, whose nine fields
  // are all accepted as offered: name, type and seven figures.
  auto result = RunWithKeys(kFieldEffect + Enter(5) + Space() + Down(2) + Enter() + Enter(9) + Space() + Esc(),
                            [] { dialogue::RunRealNoiseFigure(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  catalogue::FieldEffectTransistor t;
  // The resistances are whole numbers that Real48 holds exactly, so they need no rounding; the
  // capacitances and S below do.
  t.name = "Неизвестн"_cp, t.type = "n-тип"_cp, t.R_zi = 1e8L, t.R_ci = 1e5L, t.R_i = 40;
  t.C_cio = StoreReal48(2e-12L), t.C_zio = StoreReal48(5e-12L), t.C_zco = StoreReal48(1e-12L);
  t.S = StoreReal48(0.004L);
  EXPECT_EQ(w.dir.Read("test.res"), kHeader + FieldEffectFileVersion(Stage(0.1, 0.5, 0.04, 1e-5, 10), t));
  EXPECT_FALSE(w.dir.Exists("work.tmp"));

  // Still index 7 with one field fewer, because choosing this kind took two keys: screens 0 and 1
  // are the list and 2 to 6 the fields.
  const auto& form = result.screens[7];  // the last field done, waiting for Space
  // The field-effect title has no leading blank.
  EXPECT_EQ(Row(form, 7, 4, 76), "╔══════  Для магнитной антенны М=1, заменить Gи на Go, Gо на 0  ════════╗");
  EXPECT_EQ(Row(form, 11, 7, 70), "КОЭФФИЦИЕНТ СВЯЗИ N [0.2 ..1] ......................       0.500");
  EXPECT_EQ(Row(form, 17, 7, 70), "РАБОЧАЯ ЧАСТОТА  F[МГЦ] ............................      10.000");
  // The bipolar form has its collector current on this row; here columns 5 to 75 must be blank.
  EXPECT_EQ(Row(form, 19, 5, 75), std::string(71, ' '));  // no current field
  EXPECT_TRUE(Shows(result.screens.back(), "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ ПОЛЕВОГО ТРАНЗИСТОРА"));
}

// What each form accepts: values out of range are asked again, and Gи = 0 is
// a bipolar-only value that still gives a report.
TEST(RealNoiseDialogue, FormRangesReachTheReport) {
  const auto bipolar = catalogue::ParseBipolarLine(core::Utf8ToCp866(kBipolarLine));
  const auto field_effect = catalogue::ParseFieldEffectLine(core::Utf8ToCp866(kFieldEffectLine));
  // A refused value keeps the form on the same field, so the script types another one for it. In
  // the first case 0.01 for N is refused and 0.02 taken, which leaves 1, 0.02, 0, 0, 1000 and 0.01
  // in the order of Stage's arguments. In the last case the bare Enters keep the defaults 0.1 and
  // 10.
  const struct {
    const char* name;
    Keys keys;
    // Chooses both the transistor and the report builder for the expected text.
    bool is_bipolar;
    calc::RealNoiseInputs expected;
  } cases[] = {
      {"bipolar: no source, no losses, N below 0.02 refused",
       kBipolar + Type("1") + Enter() + Type("0.01") + Enter() + Type("0.02") + Enter() + Type("0") + Enter() +
           Type("0") + Enter() + Type("1000") + Enter() + Type("0.01") + Enter(),
       true, Stage(1, 0.02, 0, 0, 1000, 0.01)},
      {"bipolar: upper bounds, above them refused",
       kBipolar + Type("1.5") + Enter() + Type("1") + Enter() + Type("1") + Enter() + Type("1001") + Enter() +
           Type("1000") + Enter() + Type("1000") + Enter() + Type("0.001") + Enter() + Type("0.01") + Enter() +
           Type("1000") + Enter(),
       true, Stage(1, 1, 1000, 1000, 0.01, 1000)},
      {"field-effect: N below 0.2, Gи and Go of 0 refused",
       kFieldEffect + Enter() + Type("0.1") + Enter() + Type("0.2") + Enter() + Type("0") + Enter() + Type("1e-8") +
           Enter() + Type("0") + Enter() + Type("1e-9") + Enter() + Enter(),
       false, Stage(0.1, 0.2, 1e-8, 1e-9, 10)},
  };
  for (const auto& c : cases) {
    Workplace w;
    // The common tail confirms the form, takes the first catalogue line and leaves the pager. Had
    // a bound been judged differently, the keys would fall out of step with the fields.
    auto result = RunWithKeys(c.keys + Space() + Enter() + Esc(), [] { dialogue::RunRealNoiseFigure(); });
    ASSERT_TRUE(result.finished) << c.name;
    EXPECT_EQ(result.keys_left, 0u) << c.name;
    const std::string expected =
        c.is_bipolar ? BipolarFileVersion(c.expected, bipolar) : FieldEffectFileVersion(c.expected, field_effect);
    EXPECT_EQ(w.dir.Read("test.res"), kHeader + expected) << c.name;
  }
  // The report without a source states K0 in words.
  Workplace w;
  // Runs the first case again in a fresh folder, since the loop's folders are gone; only the file
  // it writes is of interest.
  RunWithKeys(cases[0].keys + Space() + Enter() + Esc(), [] { dialogue::RunRealNoiseFigure(); });
  // The results file is in CP866 while the literal is UTF-8, so the file is converted before the
  // search.
  EXPECT_NE(core::Cp866ToUtf8(w.dir.Read("test.res")).find("К0 = НЕ ОПРЕДЕЛЕН ПРИ Gи = 0"), std::string::npos);
}

// A catalogue line that reads a divisor of the model as 0: the red box names
// the transistor and the figure, Space returns, nothing is written.
TEST(RealNoiseDialogue, ImpossibleTransistorDataShowARedBoxAndWriteNothing) {
  // Both scripts accept the default form and then take the second catalogue line, the one with the
  // zero.
  const struct {
    const char* name;
    Keys keys;
    const char* transistor;
    const char* figure;
  } cases[] = {
      {"bipolar C_k 0", kBipolar + Enter(6) + Space() + Down() + Enter(),
       "Транзистор КТ000:", "емкость коллекторного перехода Cк = 0"},
      {"field-effect S 0", kFieldEffect + Enter(5) + Space() + Down() + Enter(),
       "Транзистор КП000:", "крутизна характеристики S = 0"},
  };
  for (const auto& c : cases) {
    Workplace w;
    // The added Space closes the box. No pager opens on this path, so the script has no Esc.
    auto result = RunWithKeys(c.keys + Space(), [] { dialogue::RunRealNoiseFigure(); });
    ASSERT_TRUE(result.finished) << c.name;
    EXPECT_EQ(result.keys_left, 0u) << c.name;
    EXPECT_EQ(w.dir.Read("test.res"), kHeader) << c.name;
    EXPECT_FALSE(w.dir.Exists("work.tmp")) << c.name;
    // The last wait for a key is the one at the box.
    const auto& box = result.screens.back();
    EXPECT_TRUE(Shows(box, "РАСЧЕТ НЕВОЗМОЖЕН")) << c.name;
    EXPECT_TRUE(Shows(box, c.transistor)) << c.name;
    EXPECT_TRUE(Shows(box, c.figure)) << c.name;
  }
}

}  // namespace
