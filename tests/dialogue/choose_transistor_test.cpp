/*
 * Drives the transistor list and the two entry forms with scripted keys, then checks the position
 * or values that come back and the screens drawn on the way. Catalogues are written into a
 * TempDir, which must exist before the dialogue runs because the dialogue looks in the current
 * directory first. RunWithKeys records one screen per key read, so screens[n] is the picture after
 * n keys, and final_screen is what remains once the dialogue has returned. The Choose functions go
 * from the list, or directly when there is none, to a form and convert units, while the EnterNew
 * functions return the numbers as typed.
 */
#include "dialogue/choose_transistor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cp866.h"
#include "core/data_files.h"
#include "core/real48.h"
#include "support/environment.h"
#include "support/report_lines.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;

// In a text-mode attribute the high digit is the background and the low digit the foreground: 0x71
// is blue (1) on light grey (7).
constexpr std::uint8_t kHeader = 0x71;   // blue on light grey
constexpr std::uint8_t kCurrent = 0x20;  // black on green
constexpr std::uint8_t kOther = 0x70;    // black on light grey

// The second line matters beyond its data: its 45 characters set the width of the list window. The
// last line is no transistor but the entry that opens the form, so it is position 3 here.
const std::vector<std::string> kThreeBipolar = {
    "КТ315Б   n-p-n  100    250  500     7   3   5",
    "КТ368А   n-p-n  100    900   15   1.7   3  10",
    "Ввод нового транзистора",
};

// Takes a string, not a char, because a frame character such as "─" is several bytes in UTF-8 and
// the std::string fill constructor could not repeat it.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Returns the 1-based position of the line taken, or -1 if the picker never returned. The list is
// opened at screen column 18, which the column numbers in the tests below rest on. Leftover keys
// fail the test too, so a picker that returns early is noticed even when the position happens to
// be right.
int Pick(const Keys& keys, SessionResult* session = nullptr) {
  int position = -1;
  auto result = RunWithKeys(
      keys, [&] { position = dialogue::PickCatalogueLine("tavik_b.dat", dialogue::BipolarListHeader(), 18).position; });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  if (session) *session = result;
  return position;
}

TEST(PickCatalogueLine, UpDownAndEnterOnly) {
  TempDir dir;
  dir.Write("tavik_b.dat", CatalogueBytes(kThreeBipolar));
  const struct {
    const char* name;
    Keys keys;
    int expected;
  } cases[] = {
      {"enter at once takes line 1", Enter(), 1},
      {"down", Down() + Enter(), 2},
      {"down on the last line wraps to the first", Down(3) + Enter(), 1},
      {"up on line 1 stays", Up(2) + Enter(), 1},
      {"up after down", Down(2) + Up() + Enter(), 2},
      {"esc, letters, space and other keys ignored",
       Esc() + Type("q1 ") + Space() + Ext(73) + Ext(81) + Ext(75) + Down() + Esc() + Enter(), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Pick(c.keys), c.expected) << c.name;
}

TEST(PickCatalogueLine, WindowSizedByLineTwoUnderTheHeader) {
  TempDir dir;
  dir.Write("tavik_b.dat", CatalogueBytes(kThreeBipolar));
  SessionResult result;
  Pick(Down() + Enter(), &result);
  ASSERT_EQ(result.screens.size(), 2u);
  const auto& s = result.screens[0];
  // Inner rectangle columns 18..63 (line 2 is 45 long), rows 8..11.
  EXPECT_EQ(Row(s, 7, 17, 64), "┌" + Repeat("─", 46) + "┐");
  EXPECT_EQ(Row(s, 8, 18, 63), " Транз.   тип   h21   f_гр  t_k   C_k   w  I_k");
  EXPECT_EQ(AttrAt(s, 19, 8), kHeader);
  EXPECT_EQ(Row(s, 9, 17, 64), "│КТ315Б   n-p-n  100    250  500     7   3   5 │");
  EXPECT_EQ(AttrAt(s, 18, 9), kCurrent);
  EXPECT_EQ(AttrAt(s, 62, 9), kCurrent);
  EXPECT_EQ(AttrAt(s, 63, 9), kOther);  // the highlight covers the line's own text
  EXPECT_EQ(AttrAt(s, 18, 10), kOther);
  EXPECT_EQ(Row(s, 11, 18, 40), "Ввод нового транзистора");
  EXPECT_EQ(Row(s, 12, 17, 17), "└");
  EXPECT_EQ(AttrAt(s, 66, 12), 0x0F);  // shadow
  EXPECT_EQ(Row(s, 3, 5, 75).find("ВЫБОР ТРАНЗИСТОРА") != std::string::npos, true);
  EXPECT_TRUE(Row(s, 25).starts_with("            Нажмите < Вверх, Вниз и ENTER > для выбора транзистора"));
  EXPECT_FALSE(s.cursor_visible);
  EXPECT_EQ(AttrAt(result.screens[1], 18, 9), kOther);
  EXPECT_EQ(AttrAt(result.screens[1], 18, 10), kCurrent);
  // Closed again: the list's cells are back as they were, the cursor shown.
  EXPECT_EQ(Row(result.final_screen, 9, 17, 64), std::string(48, ' '));
  EXPECT_TRUE(result.final_screen.cursor_visible);
}

// The right frame follows from the width: a longest line of 50 characters plus the spare column
// fills 18..68, so the frame stands at 69. A line of 200 characters is cut off with the frame at
// column 76, still on the screen.
TEST(PickCatalogueLine, WindowStaysOnTheScreenWhateverLineTwoIs) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int right_frame;  // screen column of the right frame line
  } cases[] = {
      {"line 2 longer than the screen", {"Ввод нового транзистора", std::string(200, 'x')}, 76},
      {"no line 2: the header sizes the list", {"Ввод нового транзистора"}, 64},
      {"empty line 2: the longest line sizes it", {std::string(50, 'y'), "", "z"}, 69},
  };
  for (const auto& c : cases) {
    dir.Write("tavik_b.dat", CatalogueBytes(c.lines));
    SessionResult result;
    EXPECT_EQ(Pick(Enter(), &result), 1) << c.name;  // no refitting message waits for a key
    ASSERT_EQ(result.screens.size(), 1u) << c.name;
    EXPECT_EQ(Row(result.screens[0], 7, c.right_frame, c.right_frame), "┐") << c.name;
  }
}

TEST(PickCatalogueLine, TwentyLinesScrollInAWindowAboveRow25) {
  TempDir dir;
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) {  // the first 20 are used
    std::string name = "T" + std::to_string(i);
    lines.push_back(name + std::string(9 - name.size(), ' ') + "n-p-n  100    250  500     7   3   5");
  }
  dir.Write("tavik_b.dat", CatalogueBytes(lines));

  EXPECT_EQ(Pick(Down(19) + Enter()), 20);
  EXPECT_EQ(Pick(Down(20) + Enter()), 1);
  EXPECT_EQ(Pick(Down(16) + Up(3) + Enter()), 14);

  SessionResult result;
  // These 29 keys give screens 0..28: screen 14 follows the last Down, and screen 28 follows the
  // last Up and waits for Enter.
  Pick(Down(14) + Up(14) + Enter(), &result);
  const auto& first = result.screens[0];
  // The space after the number is part of the check; without it "T1" would also match T10 to T19.
  EXPECT_TRUE(Row(first, 9, 18, 26).starts_with("T1 "));
  EXPECT_TRUE(Row(first, 22, 18, 26).starts_with("T14 "));
  EXPECT_EQ(Row(first, 23, 17, 17), "└");
  EXPECT_EQ(Row(first, 23, 63, 63), "▼");  // more below
  EXPECT_EQ(Row(first, 7, 63, 63), "─");
  EXPECT_EQ(AttrAt(first, 20, 24), 0x0F);  // the shadow is the lowest row used
  EXPECT_NE(Row(first, 25).find("Нажмите"), std::string::npos);

  const auto& down = result.screens[14];  // line 15 current, lines 2..15 shown
  EXPECT_TRUE(Row(down, 9, 18, 26).starts_with("T2 "));
  EXPECT_TRUE(Row(down, 22, 18, 26).starts_with("T15 "));
  EXPECT_EQ(AttrAt(down, 18, 22), kCurrent);
  EXPECT_EQ(AttrAt(down, 18, 21), kOther);
  EXPECT_EQ(Row(down, 7, 63, 63), "▲");
  EXPECT_EQ(Row(down, 8, 18, 24), " Транз.");  // the header stays

  const auto& back = result.screens[28];  // up again to line 1
  EXPECT_TRUE(Row(back, 9, 18, 26).starts_with("T1 "));
  EXPECT_EQ(AttrAt(back, 18, 9), kCurrent);
  EXPECT_EQ(Row(back, 7, 63, 63), "─");
}

// Two keys are enough, so no form or closing Space follows a catalogue line. The name keeps its
// padding to nine characters, and 900 MHz in the file comes back as 9e8 Hz, while the current
// stays 10 as written.
TEST(ChooseBipolarTransistor, ACatalogueLineReturnsAtOnceParsed) {
  TempDir dir;
  dir.Write("tavik_b.dat", CatalogueBytes(kThreeBipolar));
  BipolarTransistor t;
  auto result = RunWithKeys(Down() + Enter(), [&] { t = dialogue::ChooseBipolarTransistor(); });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(core::Cp866ToUtf8(t.name), "КТ368А   ");
  EXPECT_EQ(t.f_gr, 9e8L);
  EXPECT_EQ(t.I_k, 10);
}

// Two Down reach the special line, Enter opens the form, eight more accept its fields and Space
// closes it. The defaults come back converted, for example 1000 MHz as 1e9 Hz. Values such as
// 5e-12 have no exact binary form, so the expected number must pass through StoreReal48 to compare
// equal.
TEST(ChooseBipolarTransistor, TheSpecialLineOpensTheFormWithItsDefaults) {
  TempDir dir;
  const std::string bytes = CatalogueBytes(kThreeBipolar);
  dir.Write("tavik_b.dat", bytes);
  BipolarTransistor t;
  auto result = RunWithKeys(Down(2) + Enter() + Enter(8) + Space(), [&] { t = dialogue::ChooseBipolarTransistor(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(core::Cp866ToUtf8(t.name), "Неизвес. ");
  EXPECT_EQ(t.type, "n-p-n");
  EXPECT_EQ(t.h21, 100);
  EXPECT_EQ(t.f_gr, 1e9L);
  EXPECT_EQ(t.t_k, core::StoreReal48(5e-12L));
  EXPECT_EQ(t.C_k, core::StoreReal48(5e-12L));
  EXPECT_EQ(t.I_k, 5);
  EXPECT_EQ(t.w, 1);
  EXPECT_EQ(dir.Read("tavik_b.dat"), bytes);  // the catalogue is never written

  // The form as it waits for Space: labels at window column 3, values at 49.
  const auto& s = result.screens.back();
  // Window column 3 is screen column 12 and window column 49 is 58, an offset of 9. Real fields
  // are 11 wide with three decimals; the whole-number field is 10 wide.
  EXPECT_EQ(Row(s, 9, 12, 56), "ТРАНЗИСТОР (KT-XXX) .........................");
  EXPECT_EQ(Row(s, 9, 58, 66), "Неизвес. ");
  EXPECT_EQ(Row(s, 11, 58, 68), "    100.000");
  EXPECT_EQ(Row(s, 12, 58, 68), "   1000.000");
  EXPECT_EQ(Row(s, 17, 58, 67), "         1");
  EXPECT_EQ(Row(s, 18, 17, 29), " 1 - Сплавой ");
  EXPECT_EQ(Row(s, 20, 17, 35), " 3 - Мезатранзистор");
  EXPECT_NE(Row(s, 3).find("РАСЧЕТ ПРОИЗВОДИТСЯ С ТАКИМ ТРАНЗИСТОРАМИ"), std::string::npos);
  EXPECT_TRUE(Row(s, 25).starts_with("                       Нажмите < ПРОБЕЛ > для продолжения"));
}

// The stored name is nine CP866 bytes, one per character: shorter names are padded with spaces,
// and the 11 characters of "КТ3102АМ-12" lose their last two. An empty entry takes the default
// name rather than nine blanks.
TEST(NewTransistorForms, NameFittedToNineCharacters) {
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"KT315", "KT315    "},
      {"A", "A        "},
      {"КТ3102АМ-12", "КТ3102АМ-"},
      {"", "Неизвес. "},
  };
  for (const auto& c : cases) {
    BipolarTransistor t;
    Keys keys = std::string(c.typed).empty() ? Enter() : Type(c.typed) + Enter();
    auto result = RunWithKeys(keys + Enter(7) + Space(), [&] { t = dialogue::EnterNewBipolarTransistor(); });
    EXPECT_TRUE(result.finished) << c.typed;
    EXPECT_EQ(core::Cp866ToUtf8(t.name), c.name) << c.typed;
  }
}

// Calling the form directly shows that the conversion belongs to the Choose functions: here the
// frequency stays 1000, not 1e9.
TEST(NewTransistorForms, TypedValuesInFileUnitsAndOutOfRangeAskedAgain) {
  BipolarTransistor t;
  // A refused value needs its own Enter and leaves the form on the same field, so 600 is followed
  // by 80 and 0 by 10. If a range check let one through, the later entries would move on by one
  // field.
  auto result = RunWithKeys(Type("KT368") + Enter() + Type("p-n-p") + Enter() + Type("600") + Enter() + Type("80") +
                                Enter() + Enter() + Type("1.7") + Enter() + Type("0") + Enter() + Type("10") + Enter() +
                                Type("2.5") + Enter() + Type("3") + Enter() + Space(),
                            [&] { t = dialogue::EnterNewBipolarTransistor(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(t.type, "p-n-p");
  EXPECT_EQ(t.h21, 80);     // 600 is above 500
  EXPECT_EQ(t.f_gr, 1000);  // empty: the default, still in MHz
  EXPECT_EQ(t.t_k, core::StoreReal48(1.7L));
  EXPECT_EQ(t.C_k, 10);  // 0 is below 0.1
  EXPECT_EQ(t.I_k, 2.5L);
  EXPECT_EQ(t.w, 3);
}

// The special line comes first in this catalogue, so one Enter opens the form and nine more accept
// its fields. The slope shown as 4.000 mA/V is returned as 0.004.
TEST(ChooseFieldEffectTransistor, TheSpecialLineOpensTheFormWithItsDefaults) {
  TempDir dir;
  const std::string bytes = CatalogueBytes({
      "Ввод нового транзистора",
      "КП303Е   n-тип     1E10     1E5    40     2     6     2     4",
  });
  dir.Write("tavik_p.dat", bytes);
  FieldEffectTransistor t;
  auto result = RunWithKeys(Enter() + Enter(9) + Space(), [&] { t = dialogue::ChooseFieldEffectTransistor(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(core::Cp866ToUtf8(t.name), "Неизвестн");
  EXPECT_EQ(core::Cp866ToUtf8(t.type), "n-тип");
  EXPECT_EQ(t.R_zi, 1e8L);
  EXPECT_EQ(t.R_ci, 1e5L);
  EXPECT_EQ(t.R_i, 40);
  EXPECT_EQ(t.C_cio, core::StoreReal48(2e-12L));
  EXPECT_EQ(t.C_zio, core::StoreReal48(5e-12L));
  EXPECT_EQ(t.C_zco, core::StoreReal48(1e-12L));
  EXPECT_EQ(t.S, core::StoreReal48(0.004L));
  EXPECT_EQ(dir.Read("tavik_p.dat"), bytes);

  const auto& s = result.screens.back();
  // Window columns 7..75; labels at screen column 9, values at 61.
  EXPECT_EQ(Row(s, 9, 9, 58), "ТРАНЗИСТОР (КП-XXX) ..............................");
  EXPECT_EQ(Row(s, 9, 61, 71), "Неизвестный");  // shown in full, kept as nine
  EXPECT_EQ(Row(s, 17, 9, 58), "КРУТИЗНА ХАРАКТЕРИСТИКИ S, ма/В 1..100)...........");
  EXPECT_EQ(Row(s, 17, 61, 71), "      4.000");
  // The list came first, with the field-effect header at column 10.
  EXPECT_EQ(Row(result.screens[0], 8, 10, 70), " Транз.   тип      R_zi   R_ci    R_i  C_cio  C_zio  C_zco  S");
}

TEST(ChooseTransistor, ACatalogueFoundNowhereIsSaidBeforeTheForm) {
  TempDir dir;
  // No installed copy either: the data folder is one without catalogues.
  const ScopedEnvironment no_data("TAVIK_DATA_DIR", (dir.path() / "no-data").string());
  // Must come after the environment variable is replaced, so that the expected path names the same
  // folder as the message.
  const std::filesystem::path installed = std::filesystem::path(core::InstalledDataDir()) / "tavik_p.dat";
  FieldEffectTransistor p;
  // Space closes the box (other keys wait), then the form as for an empty catalogue.
  auto result =
      RunWithKeys(Enter() + Space() + Enter(9) + Space(), [&] { p = dialogue::ChooseFieldEffectTransistor(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  // The box does not react to the first Enter, so it stands on screens 0 and 1; Space closes it
  // and screen 2 is the first field of the form.
  const auto& box = result.screens.at(0);
  for (const std::string& line :
       {std::string("Каталог транзисторов не найден:"), std::string(" tavik_p.dat "),
        "Искали в текущем каталоге " + dir.path().string(), "и в каталоге данных " + installed.parent_path().string(),
        std::string("Параметры транзистора вводятся вручную")})
    EXPECT_TRUE(Shows(box, line)) << line << "\n" << ScreenText(box);
  EXPECT_EQ(AttrAt(box, 40, 12), 0x4F) << "white on red";
  EXPECT_FALSE(Shows(result.screens.at(2), "Каталог транзисторов не найден"));
  EXPECT_TRUE(Shows(result.screens.at(2), "Каталог tavik_p.dat отсутствует или пуст"));
  EXPECT_EQ(p.S, core::StoreReal48(0.004L));
}

// A catalogue that exists but is empty brings neither the list nor the red box: the keys hold no
// Enter for a list, and screen 0 is already the form with its note in row 21.
TEST(ChooseTransistor, MissingOrEmptyCatalogueGoesStraightToTheForm) {
  TempDir dir;
  dir.Write("tavik_b.dat", "");
  BipolarTransistor b;
  auto result = RunWithKeys(Enter(8) + Space(), [&] { b = dialogue::ChooseBipolarTransistor(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(b.f_gr, 1e9L);  // converted like a form entered from the list
  EXPECT_EQ(Row(result.screens[0], 21, 12, 47), "Каталог tavik_b.dat отсутствует или ");
  EXPECT_EQ(AttrAt(result.screens[0], 12, 21), 0x74);

  dir.Write("tavik_p.dat", "");  // as an empty file, so that no installed copy is taken
  FieldEffectTransistor p;
  result = RunWithKeys(Enter(9) + Space(), [&] { p = dialogue::ChooseFieldEffectTransistor(); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(p.S, core::StoreReal48(0.004L));
  EXPECT_NE(Row(result.screens[0], 21).find("Каталог tavik_p.dat отсутствует или пуст"), std::string::npos);
}

}  // namespace
