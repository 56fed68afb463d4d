#include "tui/menu.h"

#include <gtest/gtest.h>

#include "core/cp866.h"
#include "support/session.h"
#include "tui/console.h"
#include "tui/window.h"

namespace {

using namespace testing_support;

constexpr std::uint8_t kHighlight = 0x20;  // black on green
constexpr std::uint8_t kPlain = 0x70;      // black on light grey

// Wide enough for the menu's title.
std::vector<std::string> ThreeItems() { return {" one            ", " two            ", " three          "}; }

struct MenuCase {
  const char* name;
  Keys keys;
  int expected;
};

TEST(MainMenu, KeysMoveTheHighlightAndEnterChooses) {
  const MenuCase cases[] = {
      {"enter first returns 1", Enter(), 1},
      {"down", Down() + Enter(), 2},
      {"down wraps after the last", Down(3) + Enter(), 1},
      {"up stops at the first", Up() + Enter(), 1},
      {"up after down", Down(2) + Up() + Enter(), 2},
      {"esc, letters and paging ignored",
       Esc() + Type("qQ1 ") + Ext(73) + Ext(81) + Ext(71) + Ext(79) + Down() + Enter(), 2},
  };
  for (const auto& c : cases) {
    int choice = 0;
    auto result = RunWithKeys(c.keys, [&] { choice = tui::MainMenu(10, 5, ThreeItems()); });
    EXPECT_TRUE(result.finished) << c.name;
    EXPECT_EQ(choice, c.expected) << c.name;
    EXPECT_EQ(result.keys_left, 0u) << c.name;
  }
}

TEST(MainMenu, HighlightFollowsTheCurrentItem) {
  auto result = RunWithKeys(Down() + Enter(), [&] { tui::MainMenu(10, 5, ThreeItems()); });
  ASSERT_EQ(result.screens.size(), 2u);
  const auto& first = result.screens[0];
  const auto& second = result.screens[1];
  EXPECT_EQ(Row(first, 5, 10, 25), " one            ");
  EXPECT_EQ(AttrAt(first, 10, 5), kHighlight);
  EXPECT_EQ(AttrAt(first, 25, 5), kHighlight);
  EXPECT_EQ(AttrAt(first, 26, 5), kPlain);  // the interior is one column wider
  EXPECT_EQ(AttrAt(first, 10, 6), kPlain);
  EXPECT_EQ(AttrAt(second, 10, 5), kPlain);
  EXPECT_EQ(AttrAt(second, 10, 6), kHighlight);
  EXPECT_FALSE(first.cursor_visible);
  EXPECT_TRUE(result.final_screen.cursor_visible);
}

TEST(ChoiceList, ShowsCountItemsOneRowDownWithTheWidthOfSlotTwo) {
  int choice = 0;
  auto result = RunWithKeys(Down(3) + Enter(), [&] {
    choice = tui::ChoiceList(30, 8, 2, "ТИП ТРАНЗИСТОРА"_cp, tui::TransistorKindItems());
  });
  EXPECT_EQ(choice, 2);
  const auto& s = result.screens[0];
  // Inner rectangle columns 30-53, rows 8-10; items on rows 9 and 10.
  // Inner width 24, title 15: rest 7, left 3, right 4.
  EXPECT_EQ(Row(s, 7, 29, 54), "┌──  ТИП ТРАНЗИСТОРА ────┐");
  EXPECT_EQ(Row(s, 8, 30, 53), std::string(24, ' '));
  EXPECT_EQ(Row(s, 9, 30, 52), " БИПОЛЯРНЫЙ ТРАНЗИСТОР ");
  EXPECT_EQ(Row(s, 10, 30, 52), "  ПОЛЕВОЙ ТРАНЗИСТОР   ");
  EXPECT_EQ(AttrAt(s, 30, 9), kHighlight);
  EXPECT_EQ(Row(s, 11, 29, 54), "└────────────────────────┘");
}

TEST(ChoiceList, ModulationListIsAsWideAsItsSecondItem) {
  auto result = RunWithKeys(Enter(), [&] { tui::ChoiceList(30, 8, 2, "ВИД МОДУЛЯЦИИ"_cp, tui::ModulationItems()); });
  const auto& s = result.screens[0];
  EXPECT_EQ(Row(s, 9, 30, 49), "         ЧМ         ");
  EXPECT_EQ(Row(s, 9, 50, 50), "│");
  EXPECT_EQ(AttrAt(s, 49, 9), kHighlight);
}

TEST(RowPrompts, PartsInTheirColoursOnRow25) {
  auto result = RunWithKeys({}, [] { tui::PressSpacePrompt(); });
  const auto& s = result.final_screen;
  EXPECT_EQ(Row(s, 25), "                       Нажмите < ПРОБЕЛ > для продолжения " + std::string(80 - 58, ' '));
  EXPECT_EQ(AttrAt(s, 24, 25), 0x70);
  EXPECT_EQ(AttrAt(s, 34, 25), 0x74);
  EXPECT_EQ(AttrAt(s, 41, 25), 0x70);
  EXPECT_EQ(s.window, (platform::Rect{1, 25, 80, 25}));

  result = RunWithKeys({}, [] { tui::StatusLine("   Status"_cp); });
  EXPECT_EQ(Row(result.final_screen, 25, 1, 10), "   Status ");
  EXPECT_EQ(AttrAt(result.final_screen, 4, 25), 0x71);

  result = RunWithKeys({}, [] { tui::ModeChoicePrompt(); });
  EXPECT_TRUE(Row(result.final_screen, 25).starts_with("            Нажмите < Вверх, Вниз и ENTER > для выбора режима работы "));
  EXPECT_EQ(AttrAt(result.final_screen, 23, 25), 0x74);
}

TEST(MessageBox, WaitsOnlyForSpaceAndRestoresTheScreen) {
  auto result = RunWithKeys(Enter() + Esc() + Ext(80) + Type("a") + Space(), [] {
    tui::SetTextWindow(1, 1, 80, 25);
    tui::FillArea(0xB2, 3);
    tui::MessageBox(true, 5, 3, 75, 3, "ПРИВЕТ"_cp);
  });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  ASSERT_EQ(result.screens.size(), 5u);  // one wait per key
  const auto& s = result.screens[0];
  // (75 - 5 - 6) div 2 + 1 = 33: window column 33 is screen column 37.
  EXPECT_EQ(Row(s, 3, 37, 42), "ПРИВЕТ");
  EXPECT_EQ(AttrAt(s, 37, 3), 0x4F);
  EXPECT_EQ(Row(s, 2, 4, 4), "┌");
  EXPECT_EQ(AttrAt(s, 4, 2), 0x4F);
  EXPECT_EQ(Row(result.final_screen, 3, 37, 37), "▓");
}

TEST(MessageBox, WithoutWaitStaysOpen) {
  auto result = RunWithKeys({}, [] { tui::MessageBox(false, 5, 3, 75, 3, "BANNER"); });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(Row(result.final_screen, 3, 37, 42), "BANNER");
  EXPECT_FALSE(result.final_screen.cursor_visible);
  EXPECT_EQ(result.final_screen.window, (platform::Rect{5, 3, 75, 3}));
}

}  // namespace
