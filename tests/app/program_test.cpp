#include "app/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cp866.h"
#include "support/session.h"

namespace {

using namespace testing_support;

TEST(MainMenuItems, NineItemsOf24Characters) {
  const auto& items = app::MainMenuItems();
  ASSERT_EQ(items.size(), 9u);
  for (const auto& item : items) EXPECT_EQ(item.size(), 24u) << core::Cp866ToUtf8(item);
  EXPECT_EQ(core::Cp866ToUtf8(items[8]), " Выход                  ");
}

// The About box as it stands on the screen.
void ExpectAboutBox(const platform::ScreenBuffer& s) {
  EXPECT_EQ(Row(s, 4, 17, 62), "╔" + std::string("══════════════") + "  О программе " + "════════════════╗");
  EXPECT_EQ(Row(s, 6, 18, 61), "  TAVIK - Комплексная программа расчета     ");
  EXPECT_EQ(AttrAt(s, 20, 6), 0x74);
  EXPECT_EQ(Row(s, 7, 18, 61), "    коэффициента шума и селективности       ");
  EXPECT_EQ(Row(s, 8, 18, 61), "       по побочным каналам приема           ");
  EXPECT_EQ(AttrAt(s, 19, 11), 0x70);
  EXPECT_TRUE(Row(s, 11, 19, 61).starts_with("Постановка задачи"));
  EXPECT_EQ(Row(s, 21, 17, 62), "╚" + std::string("════════════════════════════════════════════") + "╝");
  EXPECT_EQ(Row(s, 22, 19, 64), std::string(46, ' '));  // the shadow row
  EXPECT_EQ(AttrAt(s, 63, 10), 0x0F);
  EXPECT_EQ(AttrAt(s, 19, 22), 0x0F);
  EXPECT_TRUE(Row(s, 25).starts_with("                       Нажмите < ПРОБЕЛ > для продолжения"));
  EXPECT_FALSE(s.cursor_visible);
}

TEST(RunProgram, StartsWithTheAboutBoxOnTheShadedBackground) {
  auto result = RunProgramWithKeys({});
  ASSERT_EQ(result.screens.size(), 1u);
  const auto& s = result.screens[0];
  ExpectAboutBox(s);
  EXPECT_EQ(Row(s, 1, 1, 3), "▓▓▓");
  EXPECT_EQ(AttrAt(s, 1, 1), 0x03);
  EXPECT_EQ(Row(s, 24, 80, 80), "▓");
}

TEST(RunProgram, MainMenuFrameAndShadow) {
  TempDir dir;
  auto result = RunProgramWithKeys(ToMainMenu());
  EXPECT_EQ(result.keys_left, 0u);
  const auto& s = result.screens.back();
  EXPECT_EQ(Row(s, 4, 9, 35), "┌────  ГЛАВНОЕ МЕНЮ ──────┐");
  EXPECT_EQ(Row(s, 5, 9, 35), "│ Помощь                  │");
  EXPECT_EQ(AttrAt(s, 10, 5), 0x20);
  EXPECT_EQ(AttrAt(s, 33, 5), 0x20);
  EXPECT_EQ(AttrAt(s, 34, 5), 0x70);
  EXPECT_EQ(Row(s, 13, 9, 35), "│ Выход                   │");
  EXPECT_EQ(Row(s, 14, 9, 35), "└─────────────────────────┘");
  for (int row = 5; row <= 14; ++row) EXPECT_EQ(AttrAt(s, 36, row), 0x0F) << row;
  for (int column = 11; column <= 37; ++column) EXPECT_EQ(AttrAt(s, column, 15), 0x0F) << column;
  EXPECT_EQ(Row(s, 15, 10, 10), "▓");
  EXPECT_EQ(Row(s, 4, 36, 36), "▓");
  EXPECT_TRUE(Row(s, 25).starts_with("            Нажмите < Вверх, Вниз и ENTER > для выбора режима работы"));
}

TEST(RunProgram, AboutFromTheMenuIsTheSameBoxAndExitEndsWithZero) {
  TempDir dir;
  auto result = RunProgramWithKeys(ToMainMenu() + Down(7) + Enter() + Space() + Up(7) + Down(8) + Enter());
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exit_code, 0);
  // The About box at start-up and the one from entry 8 are identical.
  const auto& first = result.screens[0];
  const platform::ScreenBuffer* again = nullptr;
  for (std::size_t i = 1; i < result.screens.size(); ++i)
    if (Row(result.screens[i], 4, 17, 62) == Row(first, 4, 17, 62)) again = &result.screens[i];
  ASSERT_NE(again, nullptr);
  for (int row = 4; row <= 22; ++row) EXPECT_EQ(Row(*again, row, 17, 64), Row(first, row, 17, 64)) << row;
  // After the box the menu comes back on a fresh background, item 1 highlighted.
  EXPECT_EQ(Row(result.final_screen, 5, 10, 20), "▓▓▓▓▓▓▓▓▓▓▓");
  EXPECT_TRUE(result.final_screen.cursor_visible);
}

bool IsHelpViewer(const platform::ScreenBuffer& s) { return Row(s, 1).starts_with("    ESC - Выход  Управление движением"); }
bool IsRegistration(const platform::ScreenBuffer& s) { return Shows(s, "Регистрация") && Shows(s, "ФАЙЛ ОТЧЕТА  :"); }
bool IsMainMenu(const platform::ScreenBuffer& s) { return Row(s, 4, 9, 35) == "┌────  ГЛАВНОЕ МЕНЮ ──────┐"; }

TEST(RunProgram, StartUpShowsAboutThenHelpThenRegistrationThenTheMenu) {
  TempDir dir;
  // The help file of the current folder is the one shown.
  dir.Write("tavik.hlp", "Первая строка помощи\r\n"_cp);
  auto result = RunProgramWithKeys(ToMainMenu());
  ASSERT_EQ(result.keys_left, 0u);
  const auto& screens = result.screens;
  ASSERT_EQ(screens.size(), 7u);
  EXPECT_TRUE(Shows(screens[0], "TAVIK - Комплексная программа расчета"));
  EXPECT_TRUE(IsHelpViewer(screens[1]));
  EXPECT_EQ(Row(screens[1], 3, 4, 23), "Первая строка помощи");
  for (std::size_t i = 2; i <= 5; ++i) EXPECT_TRUE(IsRegistration(screens[i])) << i;
  // Registration starts on a fresh background: no trace of the help viewer.
  EXPECT_EQ(Row(screens[2], 1, 1, 3), "▓▓▓");
  EXPECT_TRUE(IsMainMenu(screens[6]));
  EXPECT_TRUE(dir.Exists("Noname.res"));
}

TEST(RunProgram, HelpEntryShowsTheHelpViewerAndViewEntryTheResultsFile) {
  TempDir dir;
  dir.Write("tavik.hlp", "Помощь из текущей папки\r\n"_cp);
  auto help = RunProgramWithKeys(ToMainMenu() + Enter());
  EXPECT_TRUE(IsHelpViewer(help.screens.back()));
  EXPECT_EQ(Row(help.screens.back(), 3, 4, 26), "Помощь из текущей папки");

  // Right after registration the results file holds only its header.
  std::filesystem::remove(dir.path() / "Noname.res");  // no earlier session to keep
  auto view = RunProgramWithKeys(ToMainMenu() + Down(5) + Enter());
  const auto& s = view.screens.back();
  EXPECT_TRUE(Row(s, 1).find("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА") != std::string::npos) << ScreenText(s);
  EXPECT_EQ(Row(s, 2, 2, 33), "      ВАШЕ ИМЯ     : Неизвестный");
  EXPECT_EQ(Row(s, 3, 2, 33), "      ГРУППА       : Неизвестная");
  EXPECT_EQ(Row(s, 5, 2, 41), "      ──────────────────────────────────");
  EXPECT_EQ(Row(s, 7, 2, 78), std::string(77, ' '));

  // Esc leaves the viewer and the menu comes back.
  std::filesystem::remove(dir.path() / "Noname.res");
  auto back = RunProgramWithKeys(ToMainMenu() + Down(5) + Enter() + Esc());
  EXPECT_TRUE(IsMainMenu(back.screens.back()));
}

}  // namespace
