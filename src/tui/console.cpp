#include "tui/console.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace tui {

namespace {

struct Console {
  platform::ScreenBuffer screen;
  platform::ConsoleDevice* device = nullptr;
  std::optional<Key> pending;  // a key already taken from the device, not yet read
};

Console& TheConsole() {
  static Console console;
  return console;
}

platform::ConsoleDevice& Device() {
  auto* device = TheConsole().device;
  if (device == nullptr) throw std::logic_error("no console device attached");
  return *device;
}

}  // namespace

void AttachConsole(platform::ConsoleDevice* device) {
  auto& console = TheConsole();
  console.device = device;
  console.pending.reset();
  console.screen = platform::ScreenBuffer{};
}

platform::ScreenBuffer& Screen() { return TheConsole().screen; }

void SetTextWindow(int x1, int y1, int x2, int y2) { Screen().SetTextWindow(x1, y1, x2, y2); }
Rect CurrentWindow() { return Screen().window; }
void ClearWindow() { Screen().ClearWindow(); }
void MoveCursor(int x, int y) { Screen().MoveCursor(x, y); }
int CursorColumn() { return Screen().cursor_x; }
int CursorRow() { return Screen().cursor_y; }
void SetForeground(int colour) { Screen().SetForeground(colour); }
void SetBackground(int colour) { Screen().SetBackground(colour); }
Attribute CurrentAttribute() { return Screen().attr; }
void SetAttribute(Attribute attr) { Screen().attr = attr; }
void WriteText(std::string_view text) { Screen().WriteText(text); }
void WriteLine(std::string_view text) { Screen().WriteLine(text); }
void InsertRow() { Screen().InsertRow(); }
void DeleteRow() { Screen().DeleteRow(); }
void ShowCursor(bool visible) { Screen().cursor_visible = visible; }

// The screen is shown when the program would wait for input, not for each
// key of input that has come already: a paste or keys typed ahead are read
// in one go, then one frame shows where they led.
void PresentUnlessInputWaits() {
  auto& console = TheConsole();
  if (!Device().InputWaiting()) Device().Present(console.screen);
}

Key ReadKey() {
  auto& console = TheConsole();
  if (const std::optional<Key> key = std::exchange(console.pending, std::nullopt)) return *key;
  PresentUnlessInputWaits();
  return Device().ReadKey();
}

bool KeyWaiting() {
  auto& console = TheConsole();
  if (console.pending) return true;
  PresentUnlessInputWaits();
  console.pending = Device().PollKey();
  return console.pending.has_value();
}

void WaitForKey(std::uint8_t code) {
  while (true) {
    const Key key = ReadKey();
    if (key.code != 0 && key.code == code) return;
  }
}

namespace {

// Moves the cursor one cell back, to the end of the row above at column 1.
void StepBack() {
  auto& screen = Screen();
  if (screen.cursor_x > 1) {
    --screen.cursor_x;
  } else if (screen.cursor_y > 1) {
    --screen.cursor_y;
    screen.cursor_x = screen.window.Width();
  }
}

void EraseBack() {
  auto& screen = Screen();
  StepBack();
  screen.At(screen.window.x1 + screen.cursor_x - 1, screen.window.y1 + screen.cursor_y - 1) =
      Cell{' ', screen.attr};
}

bool OnScreen(int column, int row) {
  return column >= 1 && column <= platform::kScreenColumns && row >= 1 && row <= platform::kScreenRows;
}

}  // namespace

std::string ReadLine() { return ReadLine(std::string::npos); }

std::string ReadLine(std::size_t shown) {
  constexpr std::size_t kMaxLine = 126;
  std::string line;
  while (true) {
    const std::uint8_t code = ReadKey().code;
    if (code == 0) continue;  // extended keys are ignored
    if (code == platform::kEnter) {
      Screen().NewLine();
      return line;
    } else if (code == platform::kBackspace) {
      if (!line.empty()) {
        if (line.size() <= shown) EraseBack();
        line.pop_back();
      }
    } else if (code == platform::kEsc) {
      while (!line.empty()) {
        if (line.size() <= shown) EraseBack();
        line.pop_back();
      }
    } else if (code >= 32 && line.size() < kMaxLine) {
      line.push_back(static_cast<char>(code));
      if (line.size() <= shown) Screen().WriteText(std::string_view(&line.back(), 1));
    }
  }
}

std::vector<Cell> ReadCells(const Rect& rect) {
  std::vector<Cell> out;
  for (int row = rect.y1; row <= rect.y2; ++row)
    for (int column = rect.x1; column <= rect.x2; ++column)
      out.push_back(OnScreen(column, row) ? Screen().At(column, row) : Cell{});
  return out;
}

void WriteCells(const Rect& rect, const std::vector<Cell>& cells) {
  std::size_t i = 0;
  for (int row = rect.y1; row <= rect.y2; ++row)
    for (int column = rect.x1; column <= rect.x2; ++column) {
      if (i >= cells.size()) return;
      const Cell& cell = cells[i++];
      if (OnScreen(column, row)) Screen().At(column, row) = cell;
    }
}

}  // namespace tui
