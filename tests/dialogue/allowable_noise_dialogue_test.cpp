#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "dialogue/allowable_noise_dialogue.h"
#include "shell/report.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using calc::AllowableNoiseInputs;
using calc::Real;

// Keys of the two lists: the antenna (1 unmatched, 2 matched, 3 magnetic) and
// the modulation (1 FM, 2 AM).
Keys Choose(int antenna, int modulation) { return Down(antenna - 1) + Enter() + Down(modulation - 1) + Enter(); }

struct FormRun {
  int receiver_case = 0;
  AllowableNoiseInputs in;
  SessionResult session;
  // The screen waiting for Space at the end of the form.
  const ScreenBuffer& Closing() const { return session.screens.back(); }
};

FormRun RunForm(const Keys& keys) {
  FormRun run;
  run.session =
      RunWithKeys(keys, [&] { run.receiver_case = static_cast<int>(dialogue::AskAllowableNoiseInputs(run.in)); });
  EXPECT_TRUE(run.session.finished);
  EXPECT_EQ(run.session.keys_left, 0u);
  return run;
}

// The input window's interior starts at screen column 3, row 8.
std::string WindowRow(const ScreenBuffer& s, int row, int from, int to) { return Row(s, row + 7, from + 2, to + 2); }

void ExpectNear(Real actual, Real expected, const char* what) {
  EXPECT_NEAR(actual / expected, 1, 1e-9L) << what << " = " << static_cast<double>(actual);
}

TEST(AllowableNoiseForm, EnterOnEveryFieldOfEachCaseTakesItsDefaults) {
  struct Case {
    const char* name;
    Keys keys;
    int receiver_case;
    std::vector<std::pair<Real AllowableNoiseInputs::*, Real>> expected;  // SI
  };
  using I = AllowableNoiseInputs;
  const Case cases[] = {
      {"FM, unmatched",
       Choose(1, 1) + Enter(5) + Space(),
       1,
       {{&I::Ea, 5e-6L}, {&I::D, 10}, {&I::Fv, 10000}, {&I::M, 5}, {&I::rA, 25}}},
      {"FM, matched",
       Choose(2, 1) + Enter(4) + Space(),
       2,
       {{&I::Pc, 0.2e-12L}, {&I::rA, 75}, {&I::Ea, 3.873e-6L}, {&I::D, 10}, {&I::Fv, 10000}, {&I::M, 5}}},
      {"AM, unmatched",
       Choose(1, 2) + Enter(4) + Space(),
       3,
       {{&I::Ea, 20e-6L}, {&I::D, 10000}, {&I::Fv, 4000}, {&I::rA, 40}}},
      {"AM, matched",
       Choose(2, 2) + Enter(3) + Space(),
       4,
       {{&I::Pc, 0.5e-12L}, {&I::rA, 75}, {&I::Ea, 6.124e-6L}, {&I::D, 1000}, {&I::Fv, 3500}}},
      {"AM, magnetic",
       Choose(3, 2) + Enter(8) + Space(),
       5,
       {{&I::f, 10e6L},
        {&I::Ea, 200e-6L},
        {&I::Hd, 0.02L},
        {&I::D, 10000},
        {&I::Fv, 3500},
        {&I::N, 0.1L},
        {&I::d0, 0.007L},
        {&I::Ck, 100e-12L}}},
      {"FM, magnetic",
       Choose(3, 1) + Enter(8) + Space(),
       6,
       {{&I::Ea, 50e-6L},
        {&I::Hd, 0.02L},
        {&I::D, 10},
        {&I::Fv, 10000},
        {&I::N, 0.1L},
        {&I::d0, 0.007L},
        {&I::Ck, 100e-12L},
        {&I::M, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FormRun run = RunForm(c.keys);
    EXPECT_EQ(run.receiver_case, c.receiver_case);
    EXPECT_EQ(run.in.Ta, 293);
    for (const auto& [field, value] : c.expected) {
      // The computed EMF is shown and kept to three decimals of a microvolt.
      const Real tolerance = field == &I::Ea && (c.receiver_case == 2 || c.receiver_case == 4) ? 1e-4L : 1e-9L;
      EXPECT_NEAR(run.in.*field / value, 1, tolerance) << static_cast<double>(run.in.*field);
      EXPECT_EQ(run.in.*field, core::StoreReal48(run.in.*field));
    }
    // The closing prompt; the magnetic cases have their own spelling.
    const bool magnetic = c.receiver_case >= 5;
    EXPECT_TRUE(Shows(run.Closing(), magnetic ? "КЛАВИЩУ" : "КЛАВИШУ"));
    EXPECT_TRUE(Row(run.Closing(), 25).starts_with("                       Нажмите < ПРОБЕЛ > для продолжения"));
    // The window's bottom frame: row 20 for cases 1-4, row 23 for the magnetic antenna.
    EXPECT_EQ(Row(run.Closing(), magnetic ? 23 : 20, 2, 2), "└");
  }
}

TEST(AllowableNoiseForm, Case1WindowLabelsAndFields) {
  const FormRun run = RunForm(Choose(1, 1) + Enter(5) + Space());
  const auto& s = run.Closing();
  EXPECT_EQ(Row(s, 7, 2, 78), "┌────────  ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ДОПУСТИМОГО КОЭФ. ШУМА ─────────┐");
  EXPECT_EQ(AttrAt(s, 2, 7), 0x74);
  EXPECT_EQ(WindowRow(s, 2, 1, 51), "                 ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ");
  const std::vector<std::string> rows = {
      "ЭДС в антенне Еа [мкВ] ...................................      5.000",
      "Отношение с/ш после УПЧ перед детектором D [раз][2..20]...     10.000",
      "Частота модуляции Fв [кГц]................................     10.000",
      "Индекс ЧМ  ...............................................      5.000",
      "Сопротивление (излучения) антенны rA [Ом] ................     25.000",
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WindowRow(s, 4 + i, 3, 71), rows[i]) << i;
  EXPECT_EQ(AttrAt(s, 5, 11), 0x70);
  // The window is gone afterwards; the banner above stays.
  EXPECT_FALSE(Shows(run.session.final_screen, "Индекс ЧМ"));
  EXPECT_TRUE(Shows(run.session.final_screen, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"));
}

TEST(AllowableNoiseForm, UnmatchedAntennaResistanceMustBeAboveZero) {
  // 0 and text that reads as 0 are asked again like any value out of range.
  const Keys refused = Type("0") + Enter() + Type("abc") + Enter() + Type("0.0") + Enter();
  FormRun run = RunForm(Choose(1, 1) + Enter(4) + refused + Type("30") + Enter() + Space());
  EXPECT_EQ(run.in.rA, 30);
  run = RunForm(Choose(1, 2) + Enter(3) + refused + Type("1e-3") + Enter() + Space());
  EXPECT_EQ(run.in.rA, core::StoreReal48(1e-3L));
  run = RunForm(Choose(1, 2) + Enter(3) + Type("101") + Enter() + Enter() + Space());
  EXPECT_EQ(run.in.rA, 40);
}

TEST(AllowableNoiseForm, MatchedAntennaShowsTheEmfOfThePowerAtColumn67) {
  const FormRun run = RunForm(Choose(2, 1) + Enter(4) + Space());
  const auto& s = run.Closing();
  EXPECT_EQ(WindowRow(s, 3, 3, 50), "              Для ввода ЭДС, Рс задать равной 0.");
  EXPECT_EQ(AttrAt(s, 19, 10), 0x74);  // the hint in red
  EXPECT_EQ(AttrAt(s, 5, 12), 0x70);   // the labels in black
  EXPECT_EQ(WindowRow(s, 5, 61, 71), "      0.200");
  EXPECT_EQ(WindowRow(s, 6, 61, 71), "      3.873");  // the Ea field is not asked
  EXPECT_EQ(WindowRow(s, 6, 67, 71), "3.873");
  EXPECT_NEAR(run.in.Ea, 3.873e-6L, 5e-10L);  // sqrt(0.2e-12 * 75), kept in full
  EXPECT_EQ(run.in.rA, 75);
  EXPECT_EQ(WindowRow(s, 7, 61, 71), "     10.000");
}

TEST(AllowableNoiseForm, MatchedAntennaWithPowerZeroAsksTheEmf) {
  FormRun run = RunForm(Choose(2, 1) + Type("0") + Enter() + Enter(4) + Space());
  EXPECT_EQ(run.in.Ea, core::StoreReal48(core::StoreReal48(3.87L) * 1e-6L));
  EXPECT_NEAR(run.in.Pc, 1.99692e-13L, 1e-18L);
  EXPECT_EQ(WindowRow(run.Closing(), 6, 61, 71), "      3.870");
  // The EMF field has its own range: 0.005..100 uV.
  run = RunForm(Choose(2, 2) + Type("0") + Enter() + Type("101") + Enter() + Type("10") + Enter() + Enter(2) + Space());
  EXPECT_EQ(run.in.Ea, core::StoreReal48(10 * 1e-6L));
  ExpectNear(run.in.Pc, 1e-10L / 75, "Pc");
  EXPECT_EQ(run.in.D, 1000);
}

TEST(AllowableNoiseForm, FieldRangesOfTheCases) {
  // Case 4 refuses D = 2 (below 3) and accepts 1000 typed in; case 5 refuses
  // D = 200000; case 6 accepts Fv = 10 kHz typed in.
  FormRun run = RunForm(Choose(2, 2) + Enter() + Type("2") + Enter() + Type("1000") + Enter() + Enter() + Space());
  EXPECT_EQ(run.in.D, 1000);
  EXPECT_EQ(run.in.Fv, 3500);
  run = RunForm(Choose(3, 2) + Enter(3) + Type("200000") + Enter() + Type("50000") + Enter() + Enter(4) + Space());
  EXPECT_EQ(run.in.D, 50000);
  EXPECT_EQ(run.in.Fv, 3500);
  run = RunForm(Choose(3, 1) + Enter(3) + Type("10") + Enter() + Enter(4) + Space());
  EXPECT_EQ(run.in.Fv, 10000);
  EXPECT_EQ(WindowRow(run.Closing(), 7, 61, 71), "     10.000");
  EXPECT_EQ(WindowRow(run.Closing(), 11, 3, 60), "Индекс ЧМ  ...............................................");
}

// The whole entry with the Y-parameter calculation of the magnetic antenna.
struct EntryRun {
  SessionResult session;
  std::string results;
  bool scratch_left = false;
};

const char* const kCatalogue =
    "КТ315Б   n-p-n  100   1000    5     5   1   5\r\n"
    "КТ000    n-p-n  100   1000    5     0   1   5\r\n"
    "КТ999    n-p-n  -50   1000    5     5   1   5\r\n";

EntryRun RunEntry(const Keys& keys) {
  TempDir dir;
  dir.Write("tavik_b.dat", core::Utf8ToCp866(kCatalogue));
  shell::Run().ReportFileName = "r.res";
  EntryRun run;
  run.session = RunWithKeys(keys, [] { dialogue::RunAllowableNoiseFigure(); });
  EXPECT_TRUE(run.session.finished);
  EXPECT_EQ(run.session.keys_left, 0u);
  run.results = dir.Exists("r.res") ? core::Cp866ToUtf8(dir.Read("r.res")) : "";
  run.scratch_left = dir.Exists("work.tmp");
  return run;
}

TEST(RunAllowableNoiseFigure, Case5OffersItsFrequencyToTheTransistorForm) {
  // Bipolar, Enter on the frequency field (keeps 12 MHz), Space, the first
  // catalogue line; then the pager until Esc.
  const Keys yparams = Enter() + Enter() + Space() + Enter();
  EntryRun run = RunEntry(Choose(3, 2) + Type("12") + Enter() + Enter(7) + Space() + yparams + Esc());
  EXPECT_NE(run.results.find("       РАБОЧАЯ ЧАСТОТА f [МГц] .................................     12.000\r\n"),
            std::string::npos)
      << run.results;
  EXPECT_NE(run.results.find("        АМ РПрУ С МАГНИТНОЙ АНТЕННОЙ\r\n"), std::string::npos);
  EXPECT_FALSE(run.scratch_left);
  // A frequency typed in the transistor form is the one used and reported.
  run = RunEntry(Choose(3, 2) + Type("12") + Enter() + Enter(7) + Space() + Enter() + Type("15") + Enter() + Space() +
                 Enter() + Esc());
  EXPECT_NE(run.results.find("РАБОЧАЯ ЧАСТОТА f [МГц] .................................     15.000\r\n"),
            std::string::npos)
      << run.results;
  // Case 6 has no frequency of its own: the transistor form offers 10 MHz.
  run = RunEntry(Choose(3, 1) + Enter(8) + Space() + yparams + Esc());
  EXPECT_NE(run.results.find("РАБОЧАЯ ЧАСТОТА f [МГц] .................................     10.000\r\n"),
            std::string::npos)
      << run.results;
  EXPECT_NE(run.results.find("ИНДЕКС МОДУЛЯЦИИ М    ..................................."), std::string::npos);
}

TEST(RunAllowableNoiseFigure, StopsWithoutReportWhenTheTransistorCannotBeComputed) {
  // The second catalogue line has a collector capacitance of 0: the
  // Y-parameter calculation says so in a red box (Space) and gives no result.
  const EntryRun run =
      RunEntry(Choose(3, 2) + Enter(8) + Space() + Enter() + Enter() + Space() + Down() + Enter() + Space());
  EXPECT_EQ(run.results, "");
  EXPECT_FALSE(run.scratch_left);
  // The last key was the Space of the red box that names the transistor.
  EXPECT_TRUE(Shows(run.session.screens.back(), "КТ000"));
  EXPECT_FALSE(Shows(run.session.final_screen, "РАСЧЕТ ДОПУСТИМОГО"));
}

TEST(RunAllowableNoiseFigure, NegativeInputConductanceIsToldInsteadOfAReport) {
  // A catalogue line with a negative current gain gives G11 < 0; fully coupled
  // (N = 1) it cancels the losses of the input circuit.
  const EntryRun run = RunEntry(Choose(3, 2) + Enter(5) + Type("1") + Enter() + Enter(2) + Space() + Enter() + Enter() +
                                Space() + Down(2) + Enter() + Space());
  EXPECT_EQ(run.results, "");
  EXPECT_FALSE(run.scratch_left);
  EXPECT_TRUE(Shows(run.session.screens.back(), "входная проводимость транзистора G11 отрицательна,"));
}

}  // namespace
