#include "tui/menu.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/cp866.h"
#include "core/messages.h"
#include "tui/console.h"
#include "tui/window.h"

namespace tui {

namespace {

constexpr std::size_t kMaxMenuItem = 48;

// One line on row 25: parts written one after the other in their colours.
void PromptLine(std::initializer_list<std::pair<std::string_view, int>> parts) {
  SetTextWindow(1, 25, 80, 25);
  SetBackground(7);
  ClearWindow();
  for (const auto& [text, colour] : parts) {
    SetForeground(colour);
    WriteText(text);
  }
}

void WriteItem(int row, std::string_view item, bool highlighted) {
  if (highlighted)
    SetColours(0, 2);
  else
    SetColours(0, 7);
  WriteAt(1, row, item);
}

// Up and Down over count items shown from window row first_row; Enter ends.
int RunListKeys(const std::vector<std::string_view>& items, int first_row) {
  int current = 1;
  while (true) {
    const Key key = ReadKey();
    if (key.code == platform::kEnter) return current;
    if (key.code != 0) continue;
    const int count = static_cast<int>(items.size());
    if (key.scan == platform::scan::kDown) {
      WriteItem(first_row + current - 1, items[current - 1], false);
      current = current == count ? 1 : current + 1;
      WriteItem(first_row + current - 1, items[current - 1], true);
    } else if (key.scan == platform::scan::kUp && current != 1) {
      WriteItem(first_row + current - 1, items[current - 1], false);
      --current;
      WriteItem(first_row + current - 1, items[current - 1], true);
    }
  }
}

// The items of a list in a language (each list keeps both, made once).
template <std::size_t N>
ChoiceItems ItemsIn(core::Language language, const std::array<std::string_view, N>& russian) {
  ChoiceItems items;
  items.fill(" ");
  for (std::size_t i = 0; i < N; ++i) items[i] = core::InLanguage(russian[i], language);
  return items;
}

}  // namespace

const ChoiceItems& TransistorKindItems() {
  static constexpr std::array<std::string_view, 2> kItems = {" БИПОЛЯРНЫЙ ТРАНЗИСТОР "_cp,
                                                             "  ПОЛЕВОЙ ТРАНЗИСТОР   "_cp};
  static const ChoiceItems both[] = {ItemsIn(core::Language::kRussian, kItems),
                                     ItemsIn(core::Language::kEnglish, kItems)};
  return both[static_cast<std::size_t>(core::ChosenLanguage())];
}

const ChoiceItems& ModulationItems() {
  static constexpr std::array<std::string_view, 2> kItems = {"         ЧМ         "_cp, "         АМ        "_cp};
  static const ChoiceItems both[] = {ItemsIn(core::Language::kRussian, kItems),
                                     ItemsIn(core::Language::kEnglish, kItems)};
  return both[static_cast<std::size_t>(core::ChosenLanguage())];
}

const ChoiceItems& AntennaItems() {
  static constexpr std::array<std::string_view, 3> kItems = {"НЕ СОГЛАСОВАННАЯ "_cp, "  СОГЛАСОВАННАЯ  "_cp,
                                                             "    МАГНИТНАЯ    "_cp};
  static const ChoiceItems both[] = {ItemsIn(core::Language::kRussian, kItems),
                                     ItemsIn(core::Language::kEnglish, kItems)};
  return both[static_cast<std::size_t>(core::ChosenLanguage())];
}

void SetColours(int foreground, int background) {
  SetBackground(background);
  SetForeground(foreground);
}

std::uint8_t MainMenu(int x, int y, const std::vector<std::string>& all_items) {
  ShowCursor(false);
  std::vector<std::string_view> items;
  for (const auto& item : all_items) items.push_back(std::string_view(item).substr(0, kMaxMenuItem));
  int width = 0;
  for (auto item : items) width = std::max(width, static_cast<int>(item.size()));
  const int count = static_cast<int>(items.size());

  TextWindow w;
  OpenBox(w, x, y, x + width, y + count - 1, 7, 0, 1, 4, core::Tr("ГЛАВНОЕ МЕНЮ"_cp));
  for (int i = 1; i <= count; ++i) WriteItem(i, items[i - 1], i == 1);
  int choice = RunListKeys(items, 1);
  CloseWindow(w);
  ShowCursor(true);
  return static_cast<std::uint8_t>(choice);
}

std::int16_t ChoiceList(int x, int y, int count, std::string_view title, const ChoiceItems& slots) {
  ShowCursor(false);
  count = std::clamp(count, 1, static_cast<int>(slots.size()));
  std::vector<std::string_view> items(slots.begin(), slots.begin() + count);
  const int width = static_cast<int>(slots[1].size());

  TextWindow w;
  OpenBox(w, x, y, x + width, y + count, 7, 0, 1, 4, title);
  for (int i = 1; i <= count; ++i) WriteItem(i + 1, items[i - 1], i == 1);
  int choice = RunListKeys(items, 2);
  CloseWindow(w);
  ShowCursor(true);
  return static_cast<std::int16_t>(choice);
}

void PressSpacePrompt() {
  PromptLine({{core::Tr("                       Нажмите < "_cp), 0},
              {core::Tr("ПРОБЕЛ "_cp), 4},
              {core::Tr("> для продолжения "_cp), 0}});
}

void TransistorChoicePrompt() {
  PromptLine({{core::Tr("            Нажмите < "_cp), 0},
              {core::Tr("Вверх, Вниз и ENTER "_cp), 4},
              {core::Tr("> для выбора транзистора"_cp), 0}});
}

void ModeChoicePrompt() {
  PromptLine({{core::Tr("            Нажмите < "_cp), 0},
              {core::Tr("Вверх, Вниз и ENTER "_cp), 4},
              {core::Tr("> для выбора режима работы "_cp), 0}});
}

void FileChoicePrompt() {
  PromptLine({{core::Tr("        Нажмите < "_cp), 0},
              {core::Tr("Вверх, Вниз и ENTER "_cp), 4},
              {core::Tr("> для выбора, что делать с файлом"_cp), 0}});
}

void StatusLine(std::string_view text) { PromptLine({{text, 1}}); }

void MessageBox(bool wait, int x1, int y1, int x2, int y2, std::string_view text) {
  ShowCursor(false);
  TextWindow w;
  OpenBox(w, x1, y1, x2, y2, 4, 15, 1, 15, "");
  WriteCentered(1, 1, x2 - x1, text);
  if (!wait) return;
  WaitForKey(platform::kSpace);
  CloseWindow(w);
  ShowCursor(true);
}

}  // namespace tui
