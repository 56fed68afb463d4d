/*
 * Runs the damping form and the filter form with scripted keys and checks the text and colours on
 * the screen, the cursor and the values left in FilterInputs. AskFilterInputs shows the damping
 * form first and then the filter form, filling one FilterInputs, so its key scripts begin with the
 * damping fields and their closing Space. Fields are shown in kHz and pF but stored in Hz and
 * farads. The last test needs no keys and checks the text for a design that cannot be calculated.
 */
#include <gtest/gtest.h>

#include <optional>

#include "calc/filter/filter_form.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "core/cp866.h"
#include "dialogue/filter_dialogue.h"
#include "support/filter_fixtures.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using calc::filter::FilterInputs;
using core::StoreReal48;

// Attribute bytes of text mode: the high digit is the background and the low digit the foreground,
// so 0x74 is red (4) on light grey (7).
constexpr std::uint8_t kBlackOnGrey = 0x70;
constexpr std::uint8_t kRedOnGrey = 0x74;
constexpr std::uint8_t kBlueOnGrey = 0x71;

// The forms' window: interior columns 3-77, rows 8-20; window (x, y) lies at
// screen (x + 2, y + 7).
constexpr int kColumn = 2, kRow = 7;

// All seven damping fields with their defaults, then Space on the result.
Keys DampingDefaults() { return Enter(7) + Space(); }
// All eight filter fields with their defaults, then Space.
Keys FilterDefaults() { return Enter(8) + Space(); }

// Compares two moments: the first screen, before any key, has the hints and the cursor in the
// frequency field; the last, after seven Enters, has the result line and waits for Space.
TEST(AskEquivalentDamping, FormHintsAndResultLine) {
  FilterInputs in;
  auto result = RunWithKeys(DampingDefaults(), [&] { dialogue::AskEquivalentDamping(in); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);

  const auto& first = result.screens.front();  // waiting in the first field
  EXPECT_TRUE(Row(first, 3, 5, 75).find("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УРЧ") != std::string::npos);
  // The dash is several bytes in UTF-8, so a loop appends it 75 times, once for each interior
  // column 3-77.
  EXPECT_EQ(Row(first, 7, 2, 78), "┌" + [] { std::string s; for (int i = 0; i < 75; ++i) s += "─"; return s; }() + "┐");
  EXPECT_EQ(Row(first, 1 + kRow, 3 + kColumn, 66 + kColumn),
            "Для расчета эквивалентного затухания контуров входной цепи, или ");
  EXPECT_EQ(AttrAt(first, 3 + kColumn, 1 + kRow), kRedOnGrey);
  EXPECT_EQ(Row(first, 2 + kRow, 3 + kColumn, 46 + kColumn), "контуров УРЧ, введите m, n, G_и, g11, Cк, d0");
  // The text starts at window column 3, so its character k stands at column k + 2: "введите" ends
  // with character 21, column 23, and "m" is character 23, column 25.
  EXPECT_EQ(AttrAt(first, 23 + kColumn, 2 + kRow), kRedOnGrey);  // the last letter of "введите"
  EXPECT_EQ(AttrAt(first, 25 + kColumn, 2 + kRow), kBlueOnGrey);  // "m"
  EXPECT_EQ(Row(first, 3 + kRow, 1 + kColumn, 47 + kColumn), "  (Для магнитной антенны М=0, Gи произвольная) ");
  EXPECT_EQ(AttrAt(first, 4 + kColumn, 3 + kRow), kBlackOnGrey);
  EXPECT_EQ(Row(first, 5 + kRow, 3 + kColumn, 60 + kColumn),
            "Рабочая частота [кГц] ....................................");
  EXPECT_EQ(Row(first, 11 + kRow, 3 + kColumn, 60 + kColumn),
            "Собственное затухание контура d0 [раз] .................. ");
  EXPECT_EQ(AttrAt(first, 3 + kColumn, 11 + kRow), kBlackOnGrey);
  EXPECT_EQ(first.cursor_x, 61);  // window-relative
  EXPECT_EQ(first.cursor_y, 5);

  const auto& last = result.screens.back();  // waiting for Space on the result
  EXPECT_EQ(Row(last, 5 + kRow, 61 + kColumn, 71 + kColumn), "  10000.000");
  EXPECT_EQ(Row(last, 10 + kRow, 61 + kColumn, 71 + kColumn), "     60.000");
  EXPECT_EQ(Row(last, 12 + kRow, 1 + kColumn, 51 + kColumn),
            "Эквивалентное затухание контуров d_e =  8.692E-0002");
  EXPECT_EQ(AttrAt(last, 1 + kColumn, 12 + kRow), kRedOnGrey);
  EXPECT_EQ(AttrAt(last, 51 + kColumn, 12 + kRow), kRedOnGrey);
  EXPECT_TRUE(Row(last, 3, 5, 75).find("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ") != std::string::npos);
  EXPECT_TRUE(Row(last, 25).starts_with("                       Нажмите < ПРОБЕЛ > для продолжения"));

  // The window is closed again: its rows are blank where nothing lay under it.
  EXPECT_EQ(Row(result.final_screen, 12 + kRow, 1 + kColumn, 51 + kColumn), std::string(51, ' '));

  EXPECT_EQ(in.F, 1e7L);
  // Rounded twice, as typed in pF and again after scaling to farads; a single rounding could
  // differ in the last bit.
  EXPECT_EQ(in.Ck, StoreReal48(StoreReal48(60) * 1e-12L));
  EXPECT_EQ(in.m, StoreReal48(0.1L));
  // The result line above shows this same number to four digits, 8.692E-0002.
  EXPECT_NEAR(calc::filter::EquivalentDamping(in), 0.0869249, 5e-8);
}

// A capacitance must be above zero after conversion, not just as typed: 1e-30 pF is 1e-42 F, below
// the smallest positive Real48 of about 2.9e-39, and would be stored as 0. The four Enters in
// between accept the fields between F and Ck.
TEST(AskEquivalentDamping, ZeroFrequencyAndCapacitanceAreAskedAgain) {
  FilterInputs in;
  // F: 0, then 500; Ck: 0, then a value that vanishes in farads, then 30.
  const Keys keys = Type("0") + Enter() + Type("500") + Enter() + Enter(4) + Type("0") + Enter() +
                    Type("1e-30") + Enter() + Type("30") + Enter() + Enter() + Space();
  auto result = RunWithKeys(keys, [&] { dialogue::AskEquivalentDamping(in); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(in.F, 500000);
  EXPECT_EQ(in.Ck, StoreReal48(StoreReal48(30) * 1e-12L));
}

TEST(AskFilterInputs, WarningLabelsAndFieldsAtColumn62) {
  FilterInputs in;
  auto result = RunWithKeys(DampingDefaults() + FilterDefaults(), [&] { dialogue::AskFilterInputs(in); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);

  const auto& s = result.screens.back();
  EXPECT_TRUE(Row(s, 3, 5, 75).find("НАЖМИТЕ КЛАВИШУ") != std::string::npos);
  EXPECT_EQ(Row(s, 1 + kRow, 3 + kColumn, 11 + kColumn), "Внимание!");
  EXPECT_EQ(Row(s, 2 + kRow, 3 + kColumn, 63 + kColumn),
            "При слишком большой полосе пропускания фильтра возможен сбой.");
  EXPECT_EQ(Row(s, 3 + kRow, 3 + kColumn, 46 + kColumn), "Уменьшите d_е или увеличьте расстройку dF_п.");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(AttrAt(s, 3 + kColumn, row + kRow), kRedOnGrey) << row;
  EXPECT_EQ(Row(s, 5 + kRow, 3 + kColumn, 59 + kColumn), "Частота сигнала Fс [кГц]                                 ");
  EXPECT_EQ(Row(s, 12 + kRow, 3 + kColumn, 60 + kColumn), "Шаг изменения частоты F_ш [кГц]                           ");
  EXPECT_EQ(AttrAt(s, 3 + kColumn, 12 + kRow), kBlackOnGrey);

  struct Field {
    int row;
    const char* shown;
  };
  const Field fields[] = {
      {5, "  10000.000"}, {6, "   7000.000"}, {7, "     32.000"}, {8, "      3.000"},
      {9, "         2"},  {10, "   9000.000"}, {11, "  11000.000"}, {12, "    100.000"},
  };
  // The end column comes from the length of the expected text: 11 characters from window column 62
  // end at 72, and the 10 of the whole-number field end at 71. Byte length equals width here
  // because these texts are plain ASCII.
  for (const auto& f : fields)
    EXPECT_EQ(Row(s, f.row + kRow, 62 + kColumn, 61 + kColumn + static_cast<int>(std::string(f.shown).size())),
              f.shown)
        << f.row;

  EXPECT_EQ(in.Fc, 1e7L);
  EXPECT_EQ(in.dFsp, 7e6L);
  EXPECT_EQ(in.Se, 32);
  EXPECT_EQ(in.Se07, 3);
  EXPECT_EQ(in.Nmax, 2);
  EXPECT_EQ(in.Fstart, 9e6L);
  EXPECT_EQ(in.Fend, 11e6L);
  EXPECT_EQ(in.Fstep, 1e5L);
  // Neither form asks for R0, so it must stay without a value.
  EXPECT_EQ(in.R0, std::nullopt);
  // Every field as Enter leaves it: the forms' defaults.
  const FilterInputs defaults = filter_fixtures::DefaultInputs();
  // Goes through the form's own field table by member pointer, so a field added to the table is
  // compared here without a change to the test.
  for (const calc::filter::FilterField& field : calc::filter::kDampingForm)
    EXPECT_EQ(in.*field.value, defaults.*field.value) << field.symbol;
}

// The two frequencies are typed different from each other and from the 10000 kHz default, so using
// one in place of the other changes the expected numbers.
TEST(AskFilterInputs, TheDampingIsOfTheWorkingFrequencyTheDesignOfTheSignalFrequency) {
  FilterInputs in;
  const Keys keys = Type("5000") + Enter() + Enter(6) + Space() + Type("12000") + Enter() + Enter(7) + Space();
  auto result = RunWithKeys(keys, [&] { dialogue::AskFilterInputs(in); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(in.F, 5e6L);
  EXPECT_EQ(in.Fc, 12e6L);
  // de of the working frequency 5000 kHz, the pass band of 12000 kHz.
  const calc::filter::FilterDesign d = calc::filter::Calculate(in).design;
  EXPECT_EQ(d.de, calc::filter::EquivalentDamping(5e6L, in.m, in.n, in.Gs, in.g11, in.Ck, in.d0));
  EXPECT_EQ(d.Fp, StoreReal48(12e6L * d.de));
}

// Five Enters pass the fields before the range. The span is 199000 kHz, and the count is the
// number of steps plus two: 1990 + 2 = 1992, over the limit of 1000, and 199 + 2 = 201, accepted.
// The Space after the first step closes the alert, and only the step is typed again; the range
// limits stay.
TEST(AskFilterInputs, GridBeyondTheTableBoundAsksTheStepAgain) {
  FilterInputs in;
  // 1000 ... 200000 kHz in steps of 100 kHz: 1992 points.  Then 1000 kHz: 201.
  const Keys keys = DampingDefaults() + Enter(5) + Type("1000") + Enter() + Type("200000") + Enter() +
                    Type("100") + Enter() + Space() + Type("1000") + Enter() + Space();
  auto result = RunWithKeys(keys, [&] { dialogue::AskFilterInputs(in); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(in.Fstep, 1e6L);

  // The alert is searched for in all the screens, and the flag is needed because a loop that finds
  // no match would otherwise pass silently.
  bool alert_shown = false;
  for (const auto& s : result.screens) {
    if (!Shows(s, "Слишком много точек в таблице: 1992 (не более 1000).")) continue;
    alert_shown = true;
    EXPECT_TRUE(Shows(s, "Увеличьте шаг F_ш или сузьте диапазон от F_нач до F_кон."));
  }
  EXPECT_TRUE(alert_shown);
  // After the alert the step field is asked again in the form.
  const auto& asked_again = result.screens[result.screens.size() - 6];
  // The last six screens wait for 1, 0, 0, 0, Enter and Space, so the sixth from the end is the
  // form just after the alert has closed. Changing the step typed at the end changes this index.
  EXPECT_FALSE(Shows(asked_again, "Слишком много точек"));
  EXPECT_EQ(asked_again.cursor_x, 62);
  EXPECT_EQ(asked_again.cursor_y, 12);
}

// The design is filled in by hand, with just the fault and the link count that the message quotes.
// The lines come back in CP866 and are converted before comparing.
TEST(DesignFaultLines, SayWhatWentWrongAndGiveTheAdvice) {
  calc::filter::FilterDesign d;
  d.fault = calc::filter::DesignFault::kTooFewLinks;
  d.N = -373;
  std::vector<std::string> lines;
  for (const auto& line : calc::filter::DesignFaultLines(d, core::Language::kRussian))
    lines.push_back(core::Cp866ToUtf8(line));
  // Stops the test on a wrong count, since the checks below index the vector directly.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Фильтр с такими данными рассчитать нельзя:");
  EXPECT_EQ(lines[1], "число звеньев фильтра N = -373 меньше единицы.");
  EXPECT_EQ(lines[2], "Уменьшите d_е или увеличьте расстройку dF_п.");
}

}  // namespace
