// The main menu, choice lists, the row-25 prompt lines and message boxes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tui {

// The item array of a choice list: only the first Count slots are shown.
using ChoiceItems = std::array<std::string, 7>;

const ChoiceItems& TransistorKindItems();
const ChoiceItems& ModulationItems();
const ChoiceItems& AntennaItems();

void SetColours(int foreground, int background);

// A vertical menu titled "ГЛАВНОЕ МЕНЮ" whose inner rectangle starts at (x, y);
// returns the 1-based position chosen with Enter.
std::uint8_t MainMenu(int x, int y, const std::vector<std::string>& items);
// A list titled title showing the first count slots of items, one row lower.
std::int16_t ChoiceList(int x, int y, int count, std::string_view title, const ChoiceItems& items);

// Row-25 lines.
void PressSpacePrompt();
void TransistorChoicePrompt();
void ModeChoicePrompt();
void FileChoicePrompt();
void StatusLine(std::string_view text);

// A white-on-red box with text centred on its first row; with wait it stays
// until Space is pressed and then closes, else it stays on the screen.
void MessageBox(bool wait, int x1, int y1, int x2, int y2, std::string_view text);

}  // namespace tui
