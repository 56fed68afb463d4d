#include "tui/fields.h"

#include <gtest/gtest.h>

#include "core/cp866.h"
#include "support/session.h"
#include "tui/console.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace {

using namespace testing_support;

// Every field of these tests stands at column 10 of row 5 on a screen filled
// with 'x', so that the blanked and written areas show.
constexpr int kX = 10, kY = 5;

void PrepareScreen() {
  tui::SetTextWindow(1, 1, 80, 25);
  tui::FillArea('x', 0x70);
  tui::SetColours(0, 7);
  tui::ShowCursor(false);
}

// Columns 10-30 of the field's row.
std::string FieldRow(const platform::ScreenBuffer& s) { return Row(s, kY, kX, kX + 20); }

enum class Kind { kText, kReal, kRealAbove, kInteger };

struct FieldCase {
  const char* name;
  Kind kind;
  double min, max, default_value;  // for a text field, only the default text counts
  const char* text_default;
  Keys keys;
  core::Real value;      // the accepted number
  const char* text;      // the accepted text of a text field
  const char* shown;     // columns 10-30 afterwards
};

TEST(FieldEntry, AcceptsRefusesAndShowsValues) {
  const FieldCase cases[] = {
      {"real: default outside the range, without a check", Kind::kReal, 1, 10, 50, "", Enter(), 50, "",
       "     50.000    xxxxxx"},
      {"real: letters refused when 0 is outside the range", Kind::kReal, 0.01, 1000, 1, "",
       Type("abc") + Enter() + Type("5") + Enter(), 5, "", "      5.000    xxxxxx"},
      {"real: letters asked again even when 0 is in range", Kind::kReal, -1, 1, 0.5, "",
       Type("abc") + Enter() + Type("0.3") + Enter(), core::StoreReal48(0.3L), "", "      0.300    xxxxxx"},
      {"real: a decimal comma reads as the point", Kind::kReal, 0, 1, 0.5, "", Type("0,3") + Enter(),
       core::StoreReal48(0.3L), "", "      0.300    xxxxxx"},
      {"real: the point key of the Russian layout reads as the point", Kind::kReal, 0, 1, 0.5, "",
       Type("0ю2") + Enter(), core::StoreReal48(0.2L), "", "      0.200    xxxxxx"},
      {"real: and its capital too", Kind::kReal, 0, 1, 0.5, "", Type("Ю25") + Enter(), core::StoreReal48(0.25L), "",
       "      0.250    xxxxxx"},
      {"real: blanks before and after are dropped", Kind::kReal, 0, 1, 0.5, "", Type(" 0.1  ") + Enter(),
       core::StoreReal48(0.1L), "", "      0.100    xxxxxx"},
      {"real: blanks alone, two points and a blank inside asked again", Kind::kReal, -1, 1, 0.5, "",
       Type("   ") + Enter() + Type("0,1.2") + Enter() + Type("0. 5") + Enter() + Type("1") + Enter(), 1, "",
       "      1.000    xxxxxx"},
      {"real: exponent input shown fixed", Kind::kReal, 1, 10000, 1, "", Type("1e3") + Enter(), 1000, "",
       "   1000.000    xxxxxx"},
      {"real: out of range asked again until in range", Kind::kReal, 1, 10, 2, "",
       Type("11") + Enter() + Type("0.5") + Enter() + Type("10") + Enter(), 10, "", "     10.000    xxxxxx"},
      {"real: the lower bound itself is accepted", Kind::kReal, 0.001, 1000, 1, "", Type("0.001") + Enter(),
       core::StoreReal48(0.001L), "", "      0.001    xxxxxx"},
      {"real: the upper bound itself is accepted", Kind::kReal, 0, 0.1, 1, "", Type("0.1") + Enter(),
       core::StoreReal48(0.1L), "", "      0.100    xxxxxx"},
      {"real: below 0.0001 in exponent form", Kind::kReal, 0, 1, 0.5, "", Type("0.00005") + Enter(),
       core::StoreReal48(0.00005L), "", " 5.00E-0005    xxxxxx"},
      {"real: negative in exponent form", Kind::kReal, -10, 10, 1, "", Type("-2.5") + Enter(), -2.5, "",
       "-2.50E+0000    xxxxxx"},
      {"real: Backspace and Esc edit the line", Kind::kReal, 0, 100, 1, "",
       Type("99") + Keys{doubles::Char(platform::kBackspace)} + Type("1") + Esc() + Type("42") + Enter(), 42, "",
       "     42.000    xxxxxx"},
      {"real: a number too large to store is out of range, not 0", Kind::kReal, 0, 1, 0.5, "",
       Type("1e39") + Enter() + Type("-1e39") + Enter() + Type("0.25") + Enter(), 0.25, "", "      0.250    xxxxxx"},
      {"above: the bound itself refused", Kind::kRealAbove, 0, 1e6, 1, "",
       Type("0") + Enter() + Type("0.001") + Enter(), core::StoreReal48(0.001L), "", "      0.001    xxxxxx"},
      {"above: letters (0) refused too", Kind::kRealAbove, 0, 1e6, 1, "",
       Type("R") + Enter() + Type("-3") + Enter() + Type("3") + Enter(), 3, "", "      3.000    xxxxxx"},
      {"above: empty input takes the default", Kind::kRealAbove, 0, 1e6, 0, "", Enter(), 0, "",
       " 0.00E+0000    xxxxxx"},
      {"integer: 7 shown as nine blanks and the digit", Kind::kInteger, 0, 100, 1, "", Type("7") + Enter(), 7, "",
       "         7     xxxxxx"},
      {"integer: hexadecimal after $", Kind::kInteger, 0, 100, 1, "", Type("$10") + Enter(), 16, "",
       "        16     xxxxxx"},
      {"integer: a fraction is no integer", Kind::kInteger, 1, 10, 2, "",
       Type("2.5") + Enter() + Type("x") + Enter() + Type("-3") + Enter() + Type("3") + Enter(), 3, "",
       "         3     xxxxxx"},
      {"integer: letters asked again even when 0 is in range, blanks around dropped", Kind::kInteger, 0, 4, 2, "",
       Type("x") + Enter() + Type("2,0") + Enter() + Type(" 3 ") + Enter(), 3, "", "         3     xxxxxx"},
      {"integer: beyond 16 bits is out of range, not 0", Kind::kInteger, 0, 10, 2, "",
       Type("40000") + Enter() + Type("$10000") + Enter() + Type("4") + Enter(), 4, "", "         4     xxxxxx"},
      {"integer: default outside the range", Kind::kInteger, 1, 10, 0, "", Enter(), 0, "", "         0     xxxxxx"},
      {"integer: negative", Kind::kInteger, -5, 5, 0, "", Type("-5") + Enter(), -5, "", "        -5     xxxxxx"},
      {"text: typed text kept with its blanks", Kind::kText, 0, 0, 0, "Noname", Type(" ab ") + Enter(), 0, " ab ",
       " ab      xxxxxxxxxxxx"},
      {"text: empty input takes the default", Kind::kText, 0, 0, 0, "Noname", Enter(), 0, "Noname",
       "Noname   xxxxxxxxxxxx"},
      {"text: a long default shown in full", Kind::kText, 0, 0, 0, "Неизвестный студент", Enter(), 0,
       "Неизвестный студент", "Неизвестный студентxx"},
  };
  for (const auto& c : cases) {
    core::Real value = -999;
    std::string text;
    auto result = RunWithKeys(c.keys, [&] {
      PrepareScreen();
      switch (c.kind) {
        case Kind::kText:
          text = tui::EditText(kX, kY, core::Utf8ToCp866(c.text_default));
          break;
        case Kind::kReal:
          value = tui::EditReal(kX, kY, c.min, c.max, c.default_value);
          break;
        case Kind::kRealAbove:
          value = tui::EditRealAbove(kX, kY, c.min, c.max, c.default_value);
          break;
        case Kind::kInteger:
          value = tui::EditInteger(kX, kY, static_cast<int>(c.min), static_cast<int>(c.max),
                                   static_cast<int>(c.default_value));
          break;
      }
    });
    ASSERT_TRUE(result.finished) << c.name;
    EXPECT_EQ(result.keys_left, 0u) << c.name;
    if (c.kind == Kind::kText) {
      EXPECT_EQ(core::Cp866ToUtf8(text), c.text) << c.name;
    } else {
      EXPECT_EQ(value, c.value) << c.name;
    }
    EXPECT_EQ(FieldRow(result.final_screen), c.shown) << c.name;
    EXPECT_TRUE(result.final_screen.cursor_visible) << c.name;
  }
}

TEST(FieldEntry, RefusedLineIsBlankedAndReadAgainWithoutAMessage) {
  core::Real value = 0;
  auto result = RunWithKeys(Type("ab") + Enter() + Type("5") + Enter(), [&] {
    PrepareScreen();
    value = tui::EditReal(kX, kY, 1, 10, 2);
  });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(value, 5);
  ASSERT_EQ(result.screens.size(), 5u);  // a, b, Enter, 5, Enter
  // Before the first key: the cursor is shown at the start of 11 blanks.
  const auto& first = result.screens[0];
  EXPECT_TRUE(first.cursor_visible);
  EXPECT_EQ(FieldRow(first), "           xxxxxxxxxx");
  EXPECT_EQ(first.cursor_x, kX);
  EXPECT_EQ(first.cursor_y, kY);
  // After the refused line: the field is blank again, the cursor back at its
  // start, and nothing else on the screen changed.
  const auto& again = result.screens[3];
  EXPECT_EQ(FieldRow(again), "           xxxxxxxxxx");
  EXPECT_EQ(again.cursor_x, kX);
  EXPECT_EQ(again.cursor_y, kY);
  for (int row = 1; row <= 25; ++row) {
    if (row != kY) {
      EXPECT_EQ(Row(again, row), std::string(80, 'x')) << row;
    }
  }
}

TEST(FieldEntry, WritesInTheCallersColoursRelativeToTheWindow) {
  auto result = RunWithKeys(Type("3") + Enter(), [] {
    PrepareScreen();
    tui::SetTextWindow(20, 10, 60, 15);
    tui::SetColours(14, 1);
    tui::EditInteger(2, 3, 0, 9, 0);
  });
  ASSERT_TRUE(result.finished);
  const auto& s = result.final_screen;
  EXPECT_EQ(Row(s, 12, 21, 36), "         3     x");
  EXPECT_EQ(AttrAt(s, 30, 12), 0x1E);
  EXPECT_EQ(AttrAt(s, 21, 12), 0x1E);
}

}  // namespace

// A field shows what fits on its row of the window; nothing typed or pasted
// is drawn outside the window.  The line itself is read as before (up to 126
// characters), for the field's own check.
// An accepted number too long for the echo's blank in the fixed form is shown
// in the exponent form, so that it never runs into the column after it.
TEST(FieldEntry, AHugeAcceptedNumberIsEchoedWithinItsBlank) {
  core::Real value = 0;
  auto result = RunWithKeys(Type("7.7e21") + Enter(), [&] {
    PrepareScreen();
    value = tui::EditReal(kX, kY, 0, 1e30L, 1);
  });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(value, core::StoreReal48(7.7e21L));
  EXPECT_EQ(FieldRow(result.final_screen), " 7.70E+0021    xxxxxx");
}

TEST(FieldEntry, ALongPasteIsDrawnOnlyInsideTheWindow) {
  for (const bool text : {true, false}) {
    std::string got;
    core::Real number = 0;
    auto result = RunWithKeys(Type(std::string(2000, '7')) + Enter(2), [&] {
      tui::SetTextWindow(1, 1, 80, 25);
      tui::FillArea('x', 0x70);
      tui::SetTextWindow(20, 7, 59, 13);  // 40 columns, 7 rows
      tui::FillArea(' ', 0x70);
      if (text)
        got = tui::EditText(18, 2, "none");
      else
        number = tui::EditReal(18, 2, 0, 1000, 1);  // refused, then Enter takes the default
    });
    ASSERT_TRUE(result.finished) << text;
    if (text) {
      EXPECT_EQ(got, std::string(126, '7'));
    } else {
      EXPECT_EQ(number, 1);
    }
    for (int r = 1; r <= 25; ++r) {
      if (r == 8) continue;
      const std::string expected =
          r >= 7 && r <= 13 ? std::string(19, 'x') + std::string(40, ' ') + std::string(21, 'x') : std::string(80, 'x');
      EXPECT_EQ(Row(result.final_screen, r), expected) << "row " << r << (text ? " text" : " number");
    }
    EXPECT_EQ(Row(result.final_screen, 8, 1, 19), std::string(19, 'x'));
    EXPECT_EQ(Row(result.final_screen, 8, 60, 80), std::string(21, 'x'));
    // While the paste was in the field, it filled the field and no more.
    bool seen = false;
    for (const auto& s : result.screens) seen = seen || Row(s, 8, 37, 60) == std::string(23, '7') + "x";
    EXPECT_TRUE(seen) << text;
  }
}
